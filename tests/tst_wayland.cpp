// Ormali on a Wayland session, on the compositor that ORMALI_TEST_WAYLAND names
// (support/waylandcompositor.h): weston (headless, with its desktop shell and panel) with
// Xwayland beside it ("weston-xwayland") or without ("weston"), sway ("sway") or KWin ("kwin").
// The program chooses its window system as at start-up (desktop/startup.h): X11 through Xwayland
// where it is offered, where the placement and activation rules hold exactly; Wayland itself
// otherwise, with the About window the main window's child, which the compositor places as it
// likes. What the compositor shows is read back from the compositor itself: weston's
// screenshooter, sway's window tree, KWin's own script. The headless compositors have no seat,
// so input goes through Qt, on the window handle (QTest), not through the compositor.
#include "startup.h"
#include "waylandcompositor.h"
#include "windowfixture.h"

#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

HeadlessCompositor *compositor = nullptr;
bool withXwayland = false;

// The top strip of the output where weston's panel lies over every window.
constexpr int panelHeight = 32;

// Where `window` (an image of it) shows in full in `screen` below the panel, its top rows
// possibly under the panel; (-1, -1) where it does not.
QPoint locate(const QImage &screen, const QImage &window)
{
    const int w = window.width(), h = window.height();
    const QRgb bottomLeft = window.pixel(0, h - 1), bottomRight = window.pixel(w - 1, h - 1);
    for (int y = 0; y + h <= screen.height(); ++y) {
        for (int x = 0; x + w <= screen.width(); ++x) {
            if (screen.pixel(x, y + h - 1) != bottomLeft ||
                screen.pixel(x + w - 1, y + h - 1) != bottomRight)
                continue;
            int differing = 0;
            for (int wy = std::max(0, panelHeight - y); wy < h && differing == 0; ++wy) {
                for (int wx = 0; wx < w; ++wx) {
                    if (screen.pixel(x + wx, y + wy) != window.pixel(wx, wy)) {
                        ++differing;
                        break;
                    }
                }
            }
            if (differing == 0)
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

QImage imageOf(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where the compositor shows the window `look` of process `pid` titled `title`: weston, found
// whole in its screenshot; sway and KWin, where they report it. A null rectangle where it is
// not shown.
QRect shownAt(const QImage &look, const QString &title, qint64 pid)
{
    if (compositor->takesScreenshots()) {
        const QPoint at = locate(compositor->screenshot(), look);
        return at.x() >= 0 ? QRect(at, look.size()) : QRect();
    }
    const auto windows = compositor->windows();
    for (const HeadlessCompositor::Window &w :
         windows.value_or(QList<HeadlessCompositor::Window>{}))
        if (w.pid == pid && w.title == title)
            return w.rect;
    return {};
}

// The same for a window of this process, as it looks now.
QRect shownAt(QWidget *window)
{
    return shownAt(imageOf(window), window->windowTitle(), QCoreApplication::applicationPid());
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

private slots:
    void windowSystemChosen();
    void mapShownByTheCompositor();
    void gameStartedAndDotAnswered();
    void aboutWindowOverTheMainWindow();
    void programStartsOnItsOwn();
};

void TestWayland::windowSystemChosen()
{
    // Catches Qt's own choice on a Wayland session (Wayland even where Xwayland is there), and
    // no fallback to Wayland where X11 is not offered.
    QCOMPARE(QGuiApplication::platformName(), withXwayland ? u"xcb"_s : u"wayland"_s);
}

void TestWayland::mapShownByTheCompositor()
{
    // Catches a window that the compositor does not show, or shows elsewhere than the rule
    // says where the rule can hold (X11 through Xwayland).
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QTest::qWait(300); // the compositor's next frame
    QRect at;
    QTRY_VERIFY_WITH_TIMEOUT((at = shownAt(f.form.get())).isValid(), 10000);
    qInfo("main window shown at (%d, %d)", at.x(), at.y());
    QCOMPARE(at.size(), ormali::layout::windowSize);
    QVERIFY(QRect(QPoint(0, 0), HeadlessCompositor::outputSize).contains(at));
    // Weston publishes no usable area to X11 programs: its panel lies over the window.
    if (withXwayland)
        QCOMPARE(at.topLeft(), QPoint(100, 5));
}

void TestWayland::gameStartedAndDotAnswered()
{
    // Catches input or painting lost on the way: a game started, a dot answered, and the dot
    // lime on the screen.
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.start(); // the first click on the window counts as its activation
    QCOMPARE(f.game().rang, 1);
    QVERIFY(f.text(u"question"_s).startsWith(u"Où est "_s));
    const int city = f.asked();
    f.click(f.inDot(city));
    QCOMPARE(f.game().rang, 2);
    QCOMPARE(f.dot(city)->fill(), QColor(0, 255, 0));
    if (!compositor->takesScreenshots())
        return; // the compositor shows no pixels to the test
    QTest::qWait(300);
    QRect at;
    QTRY_VERIFY_WITH_TIMEOUT((at = shownAt(f.form.get())).isValid(), 10000);
    const QImage screen = compositor->screenshot();
    const QPoint centre = at.topLeft() + f.inDot(city);
    QCOMPARE(QColor(screen.pixel(centre)), QColor(0, 255, 0));
}

void TestWayland::aboutWindowOverTheMainWindow()
{
    // Catches an About window that does not show, shows under the main window, or (on X11)
    // away from its place over the main window's middle.
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QTest::qWait(300);
    QRect main;
    QTRY_VERIFY_WITH_TIMEOUT((main = shownAt(f.form.get())).isValid(), 10000);
    f.click(f.centreOf(u"Button1"_s)); // "à propos..."
    QVERIFY(QTest::qWaitForWindowExposed(f.about.get()));
    // On Wayland the About window is the main window's child: all the protocol offers to keep
    // it with the main window (and off task bars). On X11 it stays independent.
    QCOMPARE(f.about->windowHandle()->transientParent(),
             withXwayland ? nullptr : f.form->windowHandle());
    QTest::qWait(300);
    QRect at;
    QTRY_VERIFY_WITH_TIMEOUT((at = shownAt(f.about.get())).isValid(), 10000);
    qInfo("About window shown whole at (%d, %d), (%d, %d) from the main window's corner", at.x(),
          at.y(), at.x() - main.x(), at.y() - main.y());
    if (withXwayland)
        QCOMPARE(at.topLeft() - main.topLeft(), QPoint(145, 141));
}

void TestWayland::programStartsOnItsOwn()
{
    // Catches the program itself (its main()) failing to start on the session, or choosing
    // another window system than the test's own application did.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(ORMALI_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    WindowFixture fresh; // looks as the program's window does at its start
    fresh.form->hide();
    const QImage window = imageOf(fresh.form.get());
    QRect at;
    QTRY_VERIFY_WITH_TIMEOUT(
        (at = shownAt(window, fresh.form->windowTitle(), program.processId())).isValid(), 20000);
    QCOMPARE(program.state(), QProcess::Running);
    qInfo("the program's window shown at (%d, %d)", at.x(), at.y());
    QCOMPARE(at.size(), ormali::layout::windowSize);
    if (withXwayland) {
        QCOMPARE(at.topLeft(), QPoint(100, 5));
        // It is an X11 window: Xwayland knows it.
        QProcess xwininfo;
        xwininfo.start(QStringLiteral("xwininfo"), {"-root", "-tree"});
        QVERIFY(xwininfo.waitForFinished());
        QVERIFY(xwininfo.readAllStandardOutput().contains("\"Ormali\""));
    }
    program.terminate();
    QVERIFY(program.waitForFinished());
}

int main(int argc, char *argv[])
{
    const QString name = qEnvironmentVariable("ORMALI_TEST_WAYLAND", u"weston"_s);
    const std::unique_ptr<HeadlessCompositor> server = HeadlessCompositor::make(name);
    if (!server) {
        std::fprintf(stderr, "tst_wayland: ORMALI_TEST_WAYLAND is one of %s\n",
                     qPrintable(HeadlessCompositor::names().join(u", "_s)));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    if (!server->start()) {
        std::fprintf(stderr, "tst_wayland: %s\n", qPrintable(server->error()));
        return 1;
    }
    std::fprintf(stderr, "tst_wayland: %s ready in %.2f s\n", qPrintable(name),
                 timer.elapsed() / 1000.0);
    compositor = server.get();
    withXwayland = !server->x11Display().isEmpty();
    server->useInThisProcess();
    int status = 0;
    {
        ormali::startup::Startup startup(argc, argv);
        QApplication app(startup.argc(), startup.argv());
        startup.displayOpened();
        ormali::prepareApplication();
        TestWayland test;
        status = QTest::qExec(&test, argc, argv);
    }
    compositor = nullptr;
    return status;
}

#include "tst_wayland.moc"
