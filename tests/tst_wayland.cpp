// Ormali on a Wayland session, on the compositor that ORMALI_TEST_WAYLAND names
// (support/waylandcompositor.h): weston (headless, with its desktop shell and panel) with
// Xwayland beside it ("weston-xwayland") or without ("weston"), sway ("sway") or KWin ("kwin").
// The program chooses its window system as at start-up (desktop/startup.h): X11 through Xwayland
// where it is offered, where the placement and activation rules hold exactly; Wayland itself
// otherwise, with the About window the main window's child, which the compositor places as it
// likes. What the compositor shows is read back from the compositor itself: weston's
// screenshooter, sway's window tree and grim, KWin's own script. The headless compositors have no
// seat, so input goes through Qt, on the window handle (QTest), not through the compositor.
#include "startup.h"
#include "waylandcompositor.h"
#include "windowfixture.h"

#include <QElapsedTimer>
#include <QProcess>

#include <cmath>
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
    if (compositor->takesScreenshots() && !compositor->reportsWindows()) {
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

// Whether the compositor stacks the window of this process titled `upper` above the one titled
// `lower` (where it reports its windows).
bool stackedAbove(const QString &upper, const QString &lower)
{
    const auto windows = compositor->windows();
    if (!windows)
        return false;
    qsizetype upperAt = -1, lowerAt = -1;
    for (qsizetype i = 0; i < windows->size(); ++i) {
        if (windows->at(i).pid != QCoreApplication::applicationPid())
            continue;
        if (windows->at(i).title == upper)
            upperAt = i;
        else if (windows->at(i).title == lower)
            lowerAt = i;
    }
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

// Where a compositor puts a window, given what the program asks: on X11 (through Xwayland) the
// program places both windows itself, the main window at (100, 5) (none of these compositors
// tells X11 programs of a panel) and the About window over its middle; on Wayland it cannot,
// and the About window is a toplevel whose parent is the main window.
enum class Place {
    ProgramsOwn,     // where the program puts it
    WestonsXwm,      // the About window: the program's place, then moved by weston's XWM
    CentredOverMain, // the About window centred over its parent
    CentredOnOutput, // in the output's middle, as every new floating window
    Anywhere,        // where the compositor likes, untold (weston's shell: at random)
};

struct Placing
{
    const char *compositor;
    Place main;
    Place about;
};

// As measured with each compositor.
constexpr Placing placings[] = {
    {"weston", Place::Anywhere, Place::Anywhere},
    {"weston-xwayland", Place::ProgramsOwn, Place::WestonsXwm},
    {"sway", Place::CentredOnOutput, Place::CentredOnOutput},
    {"sway-xwayland", Place::CentredOnOutput, Place::CentredOnOutput},
    {"kwin", Place::CentredOnOutput, Place::CentredOverMain},
    {"kwin-xwayland", Place::ProgramsOwn, Place::ProgramsOwn},
};

Placing placing()
{
    for (const Placing &p : placings) {
        if (compositor->name() == QLatin1String(p.compositor))
            return p;
    }
    return {};
}

// Whether the centres of a and b lie within 2 pixels of each other on each axis (compositors
// round half pixels their own way).
bool centredOn(const QRect &a, const QRectF &b)
{
    const QPointF d = QRectF(a).center() - b.center();
    return std::abs(d.x()) <= 2 && std::abs(d.y()) <= 2;
}

// Whether a main window that has just opened, shown at `at`, stands where the compositor puts
// it (untold places aside).
bool mainWindowPlaced(const QRect &at)
{
    switch (placing().main) {
    case Place::ProgramsOwn:
        return at.topLeft() == ormali::layout::windowPos;
    case Place::CentredOnOutput:
        return centredOn(at, QRect(QPoint(0, 0), HeadlessCompositor::outputSize));
    default:
        return true;
    }
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

private slots:
    void windowSystemChosen();
    void mapShownByTheCompositor();
    void gameStartedAndDotAnswered();
    void aboutWindowAtEachOpening();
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
    // Weston tells X11 programs nothing of its panel, which then lies over the window.
    QVERIFY2(mainWindowPlaced(at), "not where the compositor puts the main window");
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

void TestWayland::aboutWindowAtEachOpening()
{
    // Catches an About window that does not show, shows under the main window or not whole, that
    // blocks the main window while it is open (modal), or that does not stand where the
    // compositor puts it given what the program asks (placings): as the main window's child,
    // centred over it under KWin at every opening wherever the main window went (with no parent,
    // KWin centres it on the output); on X11, at its place over the main window's middle
    // wherever that went, where the window manager lets the program place it (KWin's).
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    const qint64 pid = QCoreApplication::applicationPid();
    const QString mainTitle = f.form->windowTitle(), aboutTitle = f.about->windowTitle();
    const QRect output(QPoint(0, 0), HeadlessCompositor::outputSize);
    // Where the user drags the main window before each opening, where the compositor lets the
    // test do so: none of them centred on the output.
    const QPoint mainPlaces[] = {{30, 40}, {400, 200}, {150, 120}};
    for (int opening = 1; opening <= 3; ++opening) {
        QTest::qWait(300); // the compositor's next frame
        QElapsedTimer moving;
        moving.start();
        if (compositor->reportsWindows())
            QVERIFY(compositor->move(pid, mainTitle, mainPlaces[opening - 1]));
        QRect main;
        QTRY_VERIFY_WITH_TIMEOUT((main = shownAt(f.form.get())).isValid(), 10000);
        // A move shows in KWin's report within a fraction of a second here, but once took
        // between 5 and 10 s on a loaded 2-core machine with Xwayland.
        if (compositor->reportsWindows())
            QTRY_COMPARE_WITH_TIMEOUT((main = shownAt(f.form.get())).topLeft(),
                                      mainPlaces[opening - 1], 20000);
        const qint64 moved = moving.elapsed();
        f.click(f.centreOf(u"Button1"_s)); // "à propos..."
        QVERIFY(QTest::qWaitForWindowExposed(f.about.get()));
        QTest::qWait(300); // the compositor's next frame
        const QImage look = imageOf(f.about.get());
        QRect about;
        QTRY_VERIFY_WITH_TIMEOUT((about = shownAt(look, aboutTitle, pid)).isValid(), 10000);
        qInfo("opening %d: main window at (%d, %d) after %lld ms, About window at (%d, %d): "
              "(%d, %d) from the main window's corner",
              opening, main.x(), main.y(), moved, about.x(), about.y(), about.x() - main.x(),
              about.y() - main.y());
        QCOMPARE(about.size(), f.about->size());
        QVERIFY(output.contains(about));
        const QPoint offset = ormali::layout::aboutPos - ormali::layout::windowPos;
        switch (placing().about) {
        case Place::ProgramsOwn:
            QCOMPARE(about.topLeft() - main.topLeft(), offset);
            break;
        case Place::WestonsXwm: {
            // The program asks for its place at every opening, over the main window where the
            // window manager says that stands, and weston shows it there at the first. Weston's
            // XWM (xwayland/window-manager.c) takes the corner of the frame it keeps around a
            // window, 32 pixels wider on each side even without decorations, for the window's
            // own position, and places a window mapped again there: the window then opens 32
            // pixels higher and further left than the last time (unless the frame's last
            // position had not yet come back from the X server). Weston 14's XWM also tells a
            // window that it stands higher and further left than it shows (by the frame of a
            // decorated window, 38 and 59 pixels), where the X server itself has it right: an
            // About window placed after the main window's word came opens that much off too.
            const QPoint misreport = main.topLeft() - f.form->pos();
            qInfo("the main window shown at (%d, %d), told it stands at (%d, %d)", main.x(),
                  main.y(), f.form->x(), f.form->y());
            if (misreport.isNull())
                QCOMPARE(f.about->pos() - f.form->pos(), offset);
            const QPoint shift = offset - (about.topLeft() - main.topLeft());
            const auto remapped = [opening](QPoint s) {
                return s.x() == s.y() && s.x() % 32 == 0 && s.x() >= 0 && s.x() / 32 < opening;
            };
            if (opening == 1)
                QVERIFY2(shift.isNull() || shift == misreport,
                         "not where the program asked at the first opening");
            QVERIFY2(remapped(shift) || remapped(shift - misreport),
                     "not where the program or weston's XWM puts it");
            break;
        }
        case Place::CentredOverMain:
            QVERIFY2(centredOn(about, main), "not centred over the main window");
            break;
        case Place::CentredOnOutput:
            QVERIFY2(centredOn(about, output), "not centred on the output");
            break;
        case Place::Anywhere:
            break; // found whole on the screen: nothing covers it, the main window neither
        }
        if (compositor->reportsWindows())
            QVERIFY2(stackedAbove(aboutTitle, mainTitle), "under the main window");
        // On Wayland the About window is the main window's child: all the protocol offers to
        // keep it with the main window (and off task bars). On X11 it stays independent.
        QCOMPARE(f.about->windowHandle()->transientParent(),
                 withXwayland ? nullptr : f.form->windowHandle());
        // The game goes on while it is open: a click on the main window still counts.
        const int rang = f.game().rang;
        if (rang == 0)
            f.start();
        else
            f.click(f.inDot(f.asked()));
        QCOMPARE(f.game().rang, rang + 1);
        // "&Retour" hides it again.
        const auto *retour = f.about->findChild<QPushButton *>(u"Button1"_s);
        QVERIFY(retour);
        QTest::mouseClick(f.about->windowHandle(), Qt::LeftButton, {}, retour->geometry().center());
        QTRY_VERIFY(!f.about->isVisible());
    }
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
    QVERIFY2(mainWindowPlaced(at), "not where the compositor puts the main window");
    if (withXwayland) {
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
