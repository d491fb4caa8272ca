// The whole program on screens of every size: a private X server of the size the run names
// (ORMALI_TEST_SCREEN), at the desktop's own scale (ORMALI_TEST_XFT_DPI) and the user's
// (QT_SCALE_FACTOR), with Openbox and a panel along the top (ORMALI_TEST_PANEL rows at the
// desktop's scale, none for 0), all started before the program, as a desktop is. The test then
// starts as the program starts: the window system, then the fit to the screen, which starts it
// again drawn smaller where the screen is smaller than the window, down to one device pixel per
// pixel (Qt draws nothing smaller); the tests run in the process so started, and click through
// the X server, as a user does, so that what lies off the screen or under the panel cannot be
// reached.
#include "appearance.h"
#include "layout.h"
#include "panel.h"
#include "startup.h"
#include "windowfixture.h"
#include "xserver.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
namespace layout = ormali::layout;

namespace {

// Runs an X tool (xdotool, xprop, xrdb) on the display of DISPLAY; its output, trimmed.
QString run(const QString &program, const QStringList &args, bool *ok = nullptr,
            const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    if (!input.isEmpty()) {
        p.write(input);
        p.closeWriteChannel();
    }
    const bool finished = p.waitForFinished(10000);
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString xdotool(const QStringList &args)
{
    return run(QStringLiteral("xdotool"), args);
}

// The screen's usable area in the X server's pixels, as the window manager publishes it.
QRect workArea()
{
    const QString out =
        run(QStringLiteral("xprop"), {"-root", "-notype", "_NET_WORKAREA"}).section(u'=', 1);
    const QStringList n = out.split(u',', Qt::SkipEmptyParts);
    if (n.size() < 4)
        return {};
    return QRect(n[0].trimmed().toInt(), n[1].trimmed().toInt(), n[2].trimmed().toInt(),
                 n[3].trimmed().toInt());
}

// Where the X server has a window, in its pixels.
QRect xGeometry(QWidget *w)
{
    const QString out = xdotool({"getwindowgeometry", "--shell", QString::number(w->winId())});
    QRect r;
    for (const QString &line : out.split(u'\n')) {
        const int value = line.section(u'=', 1).toInt();
        if (line.startsWith(u"X="))
            r.moveLeft(value);
        else if (line.startsWith(u"Y="))
            r.moveTop(value);
        else if (line.startsWith(u"WIDTH="))
            r.setWidth(value);
        else if (line.startsWith(u"HEIGHT="))
            r.setHeight(value);
    }
    return r;
}

// The desktop's own scale: Xft.dpi over 96.
double desktopScale()
{
    const QByteArray dpi = qgetenv("ORMALI_TEST_XFT_DPI");
    return dpi.isEmpty() ? 1.0 : dpi.toDouble() / 96;
}

// The user's QT_SCALE_FACTOR for this run, as the outer test sets it for the program.
double userScale()
{
    const QByteArray factor = qgetenv("ORMALI_TEST_USER_SCALE");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

// The scale the desktop and the user ask for together, raised to one device pixel per pixel
// where they ask for less, which Qt cannot draw.
double askedScale()
{
    return std::max(desktopScale() * userScale(), 1.0);
}

// The start-up notification the outer test hands the program, as a launcher does.
const QByteArray startupId = "ormali-tst-fit_TIME0";

// The launcher's messages on the root window (_NET_STARTUP_INFO_BEGIN, then _NET_STARTUP_INFO
// for the rest), each whole message as it reads, up to its NUL.
class StartupMessages : public QAbstractNativeEventFilter
{
public:
    StartupMessages()
    {
        xcb_connection_t *c =
            qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        m_begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
        m_more = atom(c, "_NET_STARTUP_INFO");
        qGuiApp->installNativeEventFilter(this);
    }
    ~StartupMessages() override { qGuiApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (type != "xcb_generic_event_t" || (event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        if (client->type != m_begin && client->type != m_more)
            return false;
        if (client->type == m_begin)
            m_partial.clear();
        const QByteArray chunk(reinterpret_cast<const char *>(client->data.data8), 20);
        const int end = chunk.indexOf('\0');
        m_partial += chunk.left(end < 0 ? 20 : end);
        if (end >= 0)
            whole << std::exchange(m_partial, {});
        return false;
    }

    QList<QByteArray> whole;

private:
    static xcb_atom_t atom(xcb_connection_t *c, const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    xcb_atom_t m_begin = XCB_ATOM_NONE, m_more = XCB_ATOM_NONE;
    QByteArray m_partial;
};

// A real click (press and release through the X server) at a point of the window, in its
// logical pixels.
void realClick(QWidget *window, QPointF logical)
{
    const qreal ratio = window->devicePixelRatioF();
    const QRect frame = xGeometry(window);
    const QPoint at = frame.topLeft() +
                      QPoint(qRound(logical.x() * ratio - 0.5), qRound(logical.y() * ratio - 0.5));
    xdotool(
        {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

void realClick(QWidget *control)
{
    QWidget *window = control->window();
    realClick(window, QRectF(control->mapTo(window, QPoint(0, 0)), control->size()).center());
}

} // namespace

class TestFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void launcherToldOnceTheWindowShows();
    void drawnAsLargeAsTheUsableAreaHolds();
    void programsStartedGetTheUsersFactor();
    void programsStartedGetNoAccessibilityVariable();
    void gameEndsByRealClicksOnEveryDotCentre();
    void aboutWindowAtItsPlaceOverTheMainWindow();
    void unchangedWhereTheWindowFits();

private:
    // Whether the window fits the usable area once drawn smaller: where that needs less than one
    // device pixel per pixel, it does not.
    bool fitsAtAll() const
    {
        const QSize size = layout::windowSize;
        return size.width() <= m_usable.width() && size.height() <= m_usable.height();
    }

    QRect m_usable; // the screen's usable area, in the X server's pixels
};

void TestFit::initTestCase()
{
    m_usable = workArea();
    QVERIFY2(m_usable.isValid(), "no _NET_WORKAREA on the root window");
    qInfo("screen %s, desktop scale %.3g, user's factor %.3g, usable %dx%d at (%d, %d): the "
          "program is drawn at %.4g",
          qPrintable(qEnvironmentVariable("ORMALI_TEST_SCREEN")), desktopScale(), userScale(),
          m_usable.width(), m_usable.height(), m_usable.x(), m_usable.y(),
          QGuiApplication::primaryScreen()->devicePixelRatio());
}

void TestFit::launcherToldOnceTheWindowShows()
{
    // Catches a launcher left waiting (its busy pointer turning until its own time-out): Qt takes
    // the start-up notification out of the environment once it has connected, so a start again
    // drawn smaller would have none left to complete. The first window shown completes it, once.
    StartupMessages messages;
    WindowFixture f;
    QVERIFY(f.ready());
    QTRY_COMPARE(messages.whole, QList<QByteArray>{"remove: ID=" + startupId});
    QTest::qWait(200);
    QCOMPARE(messages.whole.size(), 1);
}

void TestFit::drawnAsLargeAsTheUsableAreaHolds()
{
    // Catches a window whose lowest rows (the counters, Pau, Perpignan, Ajaccio) lie off a
    // screen lower than the window, a factor that leaves more room than needed, one larger
    // than the desktop and the user ask, and the user's own factor replaced instead of
    // multiplied.
    WindowFixture f;
    QVERIFY(f.ready());
    QTRY_VERIFY(xGeometry(f.form.get()).isValid());
    const QRect window = xGeometry(f.form.get());
    const double ratio = f.form->devicePixelRatioF();
    if (!fitsAtAll()) {
        // Drawn as small as Qt can draw, one device pixel per pixel, from the usable area's top.
        QCOMPARE(ratio, 1.0);
        QCOMPARE(window.topLeft().y(), m_usable.top());
        return;
    }
    QVERIFY2(m_usable.contains(window),
             qPrintable(u"the window stands at %1, %2, %3 x %4"_s.arg(window.x())
                            .arg(window.y())
                            .arg(window.width())
                            .arg(window.height())));
    const double asked = askedScale();
    QVERIFY2(ratio <= asked + 1e-9,
             qPrintable(u"drawn at %1, more than %2"_s.arg(ratio).arg(asked)));
    const QSize size = layout::windowSize;
    const bool fitsAsAsked =
        size.width() * asked <= m_usable.width() && size.height() * asked <= m_usable.height();
    if (fitsAsAsked) {
        QCOMPARE(ratio, asked);
        return;
    }
    // As large as fits: a hundredth larger would not.
    QVERIFY2(size.width() * ratio * 1.01 > m_usable.width() ||
                 size.height() * ratio * 1.01 > m_usable.height(),
             qPrintable(u"drawn at %1 where %2 x %3 pixels leave room for more"_s.arg(ratio)
                            .arg(m_usable.width())
                            .arg(m_usable.height())));
}

void TestFit::programsStartedGetTheUsersFactor()
{
    // Catches the factor chosen for the program passed on to what it starts (the help's text
    // viewer, the browser of the links), which would be drawn smaller for no reason.
    const QByteArray user = qgetenv("ORMALI_TEST_USER_SCALE");
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), user);
    QCOMPARE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"), !user.isEmpty());
    QVERIFY(!qEnvironmentVariableIsSet("ORMALI_USER_SCALE_FACTOR"));
}

void TestFit::programsStartedGetNoAccessibilityVariable()
{
    // Catches the variable that has Qt join the accessibility bus from the start passed on to
    // what the program starts (the help's text viewer, the browser of the links), which would
    // then join the bus too: the program started again drawn smaller must find the environment
    // as the first one found it, without it, and take it out once its own bridge is made. The
    // desktop's session sets none here (runOnADesktop()).
    QVERIFY(!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
}

void TestFit::gameEndsByRealClicksOnEveryDotCentre()
{
    // Catches a dot that a real click at its centre misses at this scale, or that lies off the
    // screen or under the panel: every city answered by a click at its circle's centre, the
    // game ended with every dot lime.
    if (!fitsAtAll())
        QSKIP("the screen cannot show every dot: its lowest rows lie off it");
    WindowFixture f;
    QVERIFY(f.ready());
    realClick(f.button(u"re_commencer"_s));
    QTRY_COMPARE(f.game().rang, 1);
    for (int rank = 1; rank <= ormali::cityCount; ++rank) {
        CircleShape *dot = f.dot(f.asked());
        realClick(f.form.get(), QRectF(CircleShape::circleRect).center() + dot->pos());
        QTRY_COMPARE(f.game().rang, rank + 1);
    }
    QCOMPARE(f.text(u"question"_s), u"Le jeu est terminé."_s);
    QCOMPARE(f.dots(), QString(ormali::cityCount, u'g'));
}

void TestFit::aboutWindowAtItsPlaceOverTheMainWindow()
{
    // Catches an About window left at its place of an unscaled screen, or drawn at another
    // scale than the main window: it stands at its place over the main window's middle, at
    // the same scale, inside the usable area, and a real click reaches "&Retour".
    if (!fitsAtAll())
        QSKIP("the screen cannot show the whole main window");
    WindowFixture f;
    QVERIFY(f.ready());
    realClick(f.button(u"Button1"_s));
    QTRY_VERIFY(f.about->isActiveWindow());
    QCOMPARE(f.about->pos() - f.form->pos(), layout::aboutPos - layout::windowPos);
    QCOMPARE(f.about->devicePixelRatioF(), f.form->devicePixelRatioF());
    // Each where its logical place puts it on the screen.
    const qreal ratio = f.form->devicePixelRatioF();
    auto device = [ratio](QPoint logical) {
        return QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
    };
    QTRY_COMPARE(xGeometry(f.form.get()).topLeft(), device(f.form->pos()));
    QTRY_COMPARE(xGeometry(f.about.get()).topLeft(), device(f.about->pos()));
    QVERIFY(m_usable.contains(xGeometry(f.about.get())));
    realClick(f.about->findChild<QPushButton *>(u"Button1"_s)); // "&Retour"
    QTRY_VERIFY(!f.about->isVisible());
    QTRY_VERIFY(f.form->isActiveWindow());
}

void TestFit::unchangedWhereTheWindowFits()
{
    // Catches a screen that holds the window drawn smaller all the same: there the window
    // stands at (100, 5), 616 x 561 pixels, and the screen shows it as it draws itself.
    // The window's rectangle in the X server's pixels, at the scale the desktop and the user ask.
    const double asked = askedScale();
    const QRect device(layout::windowPos * asked, layout::windowSize * asked);
    if (!m_usable.contains(device))
        QSKIP("this screen cannot hold the window where it asks to be");
    WindowFixture f;
    QVERIFY(f.ready());
    QCOMPARE(f.form->devicePixelRatioF(), asked);
    QTRY_COMPARE(xGeometry(f.form.get()), device);
    QTest::qWait(200); // the last paint reaches the X server
    const QImage drawn = f.form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = f.form->screen()
                             ->grabWindow(0, layout::windowPos.x(), layout::windowPos.y(),
                                          layout::windowSize.width(), layout::windowSize.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), drawn.size());
    QVERIFY2(shown == drawn, "the screen shows the window otherwise than it draws itself");
}

namespace {

// The program as it starts, in this process: the window system, the fit to the screen (which
// may start it again), the look; then the tests.
int runAsTheProgram(int argc, char **argv)
{
    ormali::startup::Startup startup(argc, argv);
    QApplication app(startup.argc(), startup.argv());
    startup.fitToScreen(layout::windowSize, layout::windowPos);
    startup.displayOpened();
    ormali::prepareApplication();
    // Qt Test's own arguments, without "--program".
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    TestFit test;
    return QTest::qExec(&test, int(args.size()), args.data());
}

// Waits until the window manager takes the panel's strip off the usable area.
bool waitForWorkArea(const QRect &full)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        const QRect area = workArea();
        if (area.isValid() && area != full)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The desktop: the X server, Xft.dpi, Openbox and the panel; then the program, which runs the
// tests.
int runOnADesktop(int argc, char **argv)
{
    const QString screen = qEnvironmentVariable("ORMALI_TEST_SCREEN", u"1024x768"_s);
    XvfbServer x;
    if (!x.start(screen.toStdString() + "x24"))
        return 1;
    x.useInThisProcess();
    if (qEnvironmentVariableIsSet("ORMALI_TEST_XFT_DPI")) {
        bool ok = false;
        run(u"xrdb"_s, {u"-merge"_s}, &ok, "Xft.dpi: " + qgetenv("ORMALI_TEST_XFT_DPI") + "\n");
        if (!ok) {
            std::fprintf(stderr, "tst_fit: xrdb failed (package x11-xserver-utils)\n");
            return 1;
        }
    }
    QTemporaryDir dir;
    const QString ready = dir.filePath(u"openbox-ready"_s);
    QProcess wm;
    wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm.start(u"openbox"_s, {u"--sm-disable"_s, u"--startup"_s, u"touch "_s + ready});
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(ready) && timer.elapsed() < 10000 && wm.state() != QProcess::NotRunning)
        QThread::msleep(20);
    if (!QFile::exists(ready)) {
        std::fprintf(stderr, "tst_fit: openbox did not start (package openbox)\n");
        return 1;
    }
    const int rows = qEnvironmentVariableIntValue("ORMALI_TEST_PANEL");
    QProcess panel;
    if (rows > 0) {
        const QRect full = workArea();
        // The panel's program draws in the X server's pixels.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_ENABLE_HIGHDPI_SCALING"_s, u"0"_s);
        env.remove(u"QT_SCALE_FACTOR"_s);
        panel.setProcessEnvironment(env);
        panel.start(QCoreApplication::applicationFilePath(),
                    {u"--panel"_s, u"top"_s, QString::number(qRound(rows * desktopScale()))});
        if (!waitForWorkArea(full)) {
            std::fprintf(stderr, "tst_fit: the panel took no room\n");
            return 1;
        }
    }
    // The program sees the user's factor, if any, and no accessibility variable of the user's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s);
    env.insert(u"DESKTOP_STARTUP_ID"_s, QString::fromLatin1(startupId));
    if (qEnvironmentVariableIsSet("ORMALI_TEST_USER_SCALE"))
        env.insert(u"QT_SCALE_FACTOR"_s, qEnvironmentVariable("ORMALI_TEST_USER_SCALE"));
    else
        env.remove(u"QT_SCALE_FACTOR"_s);
    QStringList args{u"--program"_s};
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    program.start(QCoreApplication::applicationFilePath(), args);
    program.waitForFinished(-1);
    const QByteArray said = program.readAllStandardError();
    std::fputs(said.constData(), stderr);
    int status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : 1;
    // A factor of the user's below one device pixel per pixel is raised, and said so once.
    const bool raised = desktopScale() * userScale() < 1.0;
    const int lines = int(said.count("Ormali: the scale asked for (" +
                                     QByteArray::number(desktopScale() * userScale(), 'g', 3) +
                                     " screen pixels per pixel) is smaller than Qt can draw"));
    if (lines != (raised ? 1 : 0)) {
        std::fprintf(stderr,
                     "FAIL!  : tst_fit: %d lines say the user's factor was raised, not %d\n", lines,
                     raised ? 1 : 0);
        status = status ? status : 1;
    }
    for (QProcess *p : {&panel, &wm}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(1000);
        }
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--panel") == 0)
        return panelMain(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--program") == 0)
        return runAsTheProgram(argc, argv);
    QCoreApplication app(argc, argv); // for the file path the program and the panel run from
    return runOnADesktop(argc, argv);
}

#include "tst_fit.moc"
