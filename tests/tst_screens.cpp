// The windows on real screens: a private X server (support/xserver.h) of the size the run names
// (ORMALI_TEST_SCREEN, "1024x768" by default; QT_SCALE_FACTOR or ORMALI_TEST_XFT_DPI for a
// denser one) with Openbox, and panels (docks that reserve a strip of the screen) started as
// other programs. The main window keeps (100, 5) wherever it fits in the screen's usable area and
// moves the least otherwise; the About window keeps its place over it; both follow when a panel
// comes or goes and when a screen goes; the task bars and switchers list only the main window.
// Clicks are real ones, through the X server, so that a control under a panel or off the
// screen cannot be reached.
#include "panel.h"
#include "windowfixture.h"
#include "xserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

QByteArray display;

QProcessEnvironment displayEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    return env;
}

// Runs an X tool (xdotool, xprop, xrandr) on the display; its output, trimmed.
QString run(const QString &program, const QStringList &args, bool *ok = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(displayEnvironment());
    p.start(program, args);
    const bool finished = p.waitForFinished(10000);
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString xdotool(const QStringList &args, bool *ok = nullptr)
{
    return run(QStringLiteral("xdotool"), args, ok);
}

// Where the X server has the window (device pixels), as xdotool reports it.
QPoint xPosition(QWidget *w)
{
    const QString out = xdotool({"getwindowgeometry", "--shell", QString::number(w->winId())});
    QPoint p;
    for (const QString &line : out.split(u'\n')) {
        if (line.startsWith(u"X="))
            p.setX(line.mid(2).toInt());
        else if (line.startsWith(u"Y="))
            p.setY(line.mid(2).toInt());
    }
    return p;
}

// The X server's screen for this run, in device pixels: "1024x768".
QString screenSize()
{
    const QString size = qEnvironmentVariable("ORMALI_TEST_SCREEN");
    return size.isEmpty() ? QStringLiteral("1024x768") : size;
}

qreal ratio()
{
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

QPoint toDevice(QPoint logical)
{
    return QPoint(qRound(logical.x() * ratio()), qRound(logical.y() * ratio()));
}

// A real click (press and release through the X server) at the centre of a control.
void realClick(QWidget *control)
{
    const QRect r(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QPoint at = toDevice(r.topLeft()) +
                      QPoint(qRound(r.width() * ratio() / 2), qRound(r.height() * ratio() / 2));
    xdotool(
        {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// The window state atoms of a window, by name, as xprop shows them.
QString netWmState(QWidget *w)
{
    return run(QStringLiteral("xprop"),
               {"-id", QString::number(w->winId()), "-notype", "_NET_WM_STATE"});
}

// A panel: another program's window that reserves a strip along one edge of the screen.
class Panel
{
public:
    ~Panel() { stop(); }

    // edge "top" or "left"; thickness in logical pixels.
    bool start(const QString &edge, int thickness)
    {
        const int device = qRound(thickness * ratio());
        QProcessEnvironment env = displayEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--panel"), edge, QString::number(device)});
        if (!m_process.waitForStarted())
            return false;
        // Openbox has taken the strip off the usable area.
        QScreen *screen = QGuiApplication::primaryScreen();
        return QTest::qWaitFor([&] { return screen->availableGeometry() != screen->geometry(); },
                               10000);
    }

    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.kill();
        m_process.waitForFinished();
        QScreen *screen = QGuiApplication::primaryScreen();
        return QTest::qWaitFor([&] { return screen->availableGeometry() == screen->geometry(); },
                               10000);
    }

private:
    QProcess m_process;
};

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT

private slots:
    void placedByTheRule_data();
    void placedByTheRule();
    void buttonsReachableByRealClicks_data();
    void buttonsReachableByRealClicks();
    void gameFinishedByRealClicksUnderAPanel();
    void followsAPanelThatComesAndGoes();
    void placedAgainWhenItsScreenGoes();
    void aboutWindowOffTaskBarsAtEveryShowing_data();
    void aboutWindowOffTaskBarsAtEveryShowing();
    void aboutWindowCoverableByTheMainWindow();

private:
    // The screen of this run: "1024x768 at 1", its size in device pixels and its scale.
    static QString configuration();
};

QString TestScreens::configuration()
{
    return screenSize() + QStringLiteral(" at %1").arg(ratio());
}

void TestScreens::placedByTheRule_data()
{
    QTest::addColumn<QString>("edge"); // of the panel, empty for none
    QTest::addColumn<int>("thickness");
    QTest::addColumn<QPoint>("main"); // logical pixels, where the main window goes
    QTest::addColumn<QPoint>("about");
    const QString config = configuration();
    if (config == u"1024x768 at 1") {
        QTest::newRow("it fits: (100, 5)") << "" << 0 << QPoint(100, 5) << QPoint(245, 146);
        QTest::newRow("a 32-pixel top panel: 27 down")
            << "top" << 32 << QPoint(100, 32) << QPoint(245, 173);
        QTest::newRow("a 150-pixel left panel: 50 right")
            << "left" << 150 << QPoint(150, 5) << QPoint(295, 146);
    } else if (config == u"640x480 at 1") {
        // Too low for the window's 561 rows: its top at the top of the usable area.
        QTest::newRow("24 left, top at the top") << "" << 0 << QPoint(24, 0) << QPoint(169, 141);
        QTest::newRow("a 32-pixel top panel: top below it")
            << "top" << 32 << QPoint(24, 32) << QPoint(169, 173);
    } else if (config == u"1366x768 at 1.5") {
        // 910 x 512 logical pixels: too low for the window.
        QTest::newRow("top at the top") << "" << 0 << QPoint(100, 0) << QPoint(245, 141);
        QTest::newRow("a 32-pixel top panel: top below it")
            << "top" << 32 << QPoint(100, 32) << QPoint(245, 173);
    } else {
        QFAIL(qPrintable(u"no expectations for a screen of "_s + config));
    }
}

void TestScreens::placedByTheRule()
{
    // Catches the window left at (100, 5) under a panel or across the screen's edge (its
    // controls cannot be reached), moved more than needed, or the About window left at its own
    // place away from the main window.
    QFETCH(QString, edge);
    QFETCH(int, thickness);
    QFETCH(QPoint, main);
    QFETCH(QPoint, about);
    Panel panel;
    if (!edge.isEmpty())
        QVERIFY2(panel.start(edge, thickness), "the panel took no room");
    WindowFixture f;
    QVERIFY(f.ready());
    QCOMPARE(f.form->pos(), main);
    QTRY_COMPARE(xPosition(f.form.get()), toDevice(main));
    f.form->Button1Click();
    QVERIFY(QTest::qWaitForWindowExposed(f.about.get()));
    QCOMPARE(f.about->pos(), about);
    QTRY_COMPARE(xPosition(f.about.get()), toDevice(about));
}

void TestScreens::buttonsReachableByRealClicks_data()
{
    QTest::addColumn<bool>("withPanel");
    QTest::newRow("no panel") << false;
    QTest::newRow("a 32-pixel top panel") << true;
}

void TestScreens::buttonsReachableByRealClicks()
{
    // Catches a button under a panel or off the screen: the real click would land elsewhere.
    QFETCH(bool, withPanel);
    Panel panel;
    if (withPanel)
        QVERIFY2(panel.start(u"top"_s, 32), "the panel took no room");
    WindowFixture f;
    QVERIFY(f.ready());
    realClick(f.button(u"re_commencer"_s));
    QTRY_COMPARE(f.game().rang, 1);
    realClick(f.button(u"boutonPasse"_s));
    QTRY_COMPARE(f.game().rang, 2);
    realClick(f.button(u"re_commencer"_s));
    QTRY_COMPARE(f.game().rang, 1);
    realClick(f.button(u"boutonVoir"_s));
    QTRY_COMPARE(f.game().rang, 2);
    realClick(f.button(u"Button1"_s));
    QTRY_VERIFY(f.about->isActiveWindow());
    realClick(f.about->findChild<QPushButton *>(u"Button1"_s)); // "&Retour"
    QTRY_VERIFY(!f.about->isVisible());
    QTRY_VERIFY(f.form->isActiveWindow());
    realClick(f.button(u"BitBtn1"_s)); // "&Fermer"
    QTRY_VERIFY(!f.form->isVisible());
}

void TestScreens::gameFinishedByRealClicksUnderAPanel()
{
    // Catches a dot or a counter under the panel: every dot answered by a real click, the
    // counters shown in the usable area, the game ended.
    Panel panel;
    QVERIFY2(panel.start(u"top"_s, 32), "the panel took no room");
    WindowFixture f;
    QVERIFY(f.ready());
    realClick(f.button(u"re_commencer"_s));
    QTRY_COMPARE(f.game().rang, 1);
    const QRect usable = QGuiApplication::primaryScreen()->availableGeometry();
    for (int rank = 1; rank <= ormali::cityCount; ++rank) {
        CircleShape *dot = f.dot(f.asked());
        QVERIFY(usable.contains(QRect(dot->mapToGlobal(QPoint(0, 0)), dot->size())));
        realClick(dot);
        QTRY_COMPARE(f.game().rang, rank + 1);
    }
    QCOMPARE(f.text(u"question"_s), u"Le jeu est terminé."_s);
    QCOMPARE(f.game().nb_reussis, ormali::cityCount);
    for (const QString &name : {u"messageerreur"_s, u"Nbrerreur"_s, u"messagereussi"_s,
                                u"nbrreussi"_s, u"pays_a_voir"_s}) {
        QWidget *label = f.label(name);
        QVERIFY2(label->isVisible(), qPrintable(name));
        QVERIFY2(usable.contains(QRect(label->mapToGlobal(QPoint(0, 0)), label->size())),
                 qPrintable(name));
    }
}

void TestScreens::followsAPanelThatComesAndGoes()
{
    // Catches a placement made once at start-up: a panel that appears later covers the buttons.
    WindowFixture f;
    QVERIFY(f.ready());
    f.form->Button1Click();
    QVERIFY(QTest::qWaitForWindowExposed(f.about.get()));
    QCOMPARE(f.form->pos(), QPoint(100, 5));
    Panel panel;
    QVERIFY2(panel.start(u"top"_s, 32), "the panel took no room");
    QTRY_COMPARE(f.form->pos(), QPoint(100, 32));
    QTRY_COMPARE(xPosition(f.form.get()), toDevice(QPoint(100, 32)));
    QTRY_COMPARE(f.about->pos(), QPoint(245, 173));
    QTRY_COMPARE(xPosition(f.about.get()), toDevice(QPoint(245, 173)));
    QVERIFY(panel.stop());
    QTRY_COMPARE(f.form->pos(), QPoint(100, 5));
    QTRY_COMPARE(xPosition(f.form.get()), toDevice(QPoint(100, 5)));
    QTRY_COMPARE(f.about->pos(), QPoint(245, 146));
}

void TestScreens::placedAgainWhenItsScreenGoes()
{
    // Catches a window that stays where it was when its screen goes: the window system moved it
    // away, then the monitor is switched off and on again. Switched off, Qt keeps the screen
    // object for the whole display; switched on, Qt makes a screen for the monitor and removes
    // the one the window was on.
    WindowFixture f;
    QVERIFY(f.ready());
    bool ok = false;
    xdotool({"windowmove", QString::number(f.form->winId()), "300", "200"}, &ok);
    QVERIFY(ok);
    QTRY_COMPARE(f.form->pos(), QPoint(300, 200));
    QCOMPARE(f.about->pos(), QPoint(445, 341)); // the About window follows it anyway
    const QString output =
        run(QStringLiteral("xrandr"), {"--listmonitors"}).section(u' ', -1).trimmed();
    QVERIFY(!output.isEmpty());
    QScreen *before = QGuiApplication::primaryScreen();
    // Xvfb turns the output off, then refuses to shrink the screen: xrandr fails, the output
    // is off all the same.
    run(QStringLiteral("xrandr"), {"--output", output, "--off"});
    QTRY_VERIFY(QGuiApplication::primaryScreen()->name() != output);
    run(QStringLiteral("xrandr"), {"--output", output, "--auto"}, &ok);
    QVERIFY(ok);
    QTRY_COMPARE(QGuiApplication::primaryScreen()->name(), output);
    QVERIFY(!QGuiApplication::screens().contains(before));
    QTRY_COMPARE(f.form->pos(), QPoint(100, 5));
    QTRY_COMPARE(xPosition(f.form.get()), toDevice(QPoint(100, 5)));
    QCOMPARE(f.about->pos(), QPoint(245, 146));
}

void TestScreens::aboutWindowOffTaskBarsAtEveryShowing_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("shown again once the main window is active") << false;
    // The window manager may drop the states of the hidden window after it is shown again.
    QTest::newRow("shown again at once") << true;
}

void TestScreens::aboutWindowOffTaskBarsAtEveryShowing()
{
    // Catches a second task-bar entry ("Auteur"): the skip states missing, or set only at the
    // first showing (the window manager drops them when the window is hidden, sometimes after
    // it is shown again), or the About window made transient for the main window (it could no
    // longer be covered by it).
    QFETCH(bool, atOnce);
    WindowFixture f;
    QVERIFY(f.ready());
    for (int showing = 1; showing <= 5; ++showing) {
        f.form->Button1Click();
        QTRY_VERIFY(f.about->isActiveWindow());
        QTRY_VERIFY2(netWmState(f.about.get()).contains(u"_NET_WM_STATE_SKIP_TASKBAR"),
                     qPrintable(netWmState(f.about.get())));
        QVERIFY2(netWmState(f.about.get()).contains(u"_NET_WM_STATE_SKIP_PAGER"),
                 qPrintable(netWmState(f.about.get())));
        QVERIFY(!netWmState(f.form.get()).contains(u"SKIP"));
        const QString transient =
            run(QStringLiteral("xprop"),
                {"-id", QString::number(f.about->winId()), "WM_TRANSIENT_FOR"});
        QVERIFY2(transient.contains(u"not found"), qPrintable(transient));
        f.about->Button1Click(); // "&Retour"
        if (!atOnce)
            QTRY_VERIFY(f.form->isActiveWindow());
    }
}

void TestScreens::aboutWindowCoverableByTheMainWindow()
{
    // Catches an About window that the window manager keeps above the main window.
    WindowFixture f;
    QVERIFY(f.ready());
    f.form->Button1Click();
    QTRY_VERIFY(f.about->isActiveWindow());
    // A real click on the map, beside the About window: the main window comes to the front.
    const QPoint at = toDevice(f.form->mapToGlobal(QPoint(60, 480)));
    xdotool(
        {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    QTRY_VERIFY(f.form->isActiveWindow());
    // The window manager's stacking order, bottom first: the main window now above.
    auto stacking = [] {
        QList<quint64> ids;
        const QString out =
            run(QStringLiteral("xprop"), {"-root", "-notype", "_NET_CLIENT_LIST_STACKING"});
        for (const QString &id : out.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
            ids << id.trimmed().toULongLong(nullptr, 16);
        return ids;
    };
    QTRY_VERIFY(stacking().indexOf(quint64(f.form->winId())) >
                stacking().indexOf(quint64(f.about->winId())));
    QVERIFY(stacking().contains(quint64(f.about->winId())));
    QVERIFY(f.about->isVisible());
}

// Two monitors side by side, the right one the primary, as ORMALI_TEST_MONITORS=2 runs it: Xorg's
// dummy driver with its screen split by xrandr into a left and a right half.
class TestMonitors : public QObject
{
    Q_OBJECT

private slots:
    void backOnTheMonitorOfItsPlace();
};

void TestMonitors::backOnTheMonitorOfItsPlace()
{
    // Catches a placement that asks the window's own screen before the screen at the place it
    // asks for: the window system moves the window onto the right monitor, and it would be placed
    // inside that one (at its left edge) instead of going back to (100, 5) on the left one.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QScreen *left = QGuiApplication::screenAt(QPoint(100, 5));
    QVERIFY(left);
    QVERIFY(left != QGuiApplication::primaryScreen());
    WindowFixture f;
    QVERIFY(f.ready());
    QCOMPARE(f.form->pos(), QPoint(100, 5));
    const QRect right = QGuiApplication::primaryScreen()->geometry();
    bool ok = false;
    xdotool(
        {"windowmove", QString::number(f.form->winId()), QString::number(right.x() + 200), "100"},
        &ok);
    QVERIFY(ok);
    QTRY_COMPARE(f.form->pos(), QPoint(100, 5));
    QTRY_COMPARE(xPosition(f.form.get()), toDevice(QPoint(100, 5)));
    QCOMPARE(f.form->screen(), left);
    QCOMPARE(f.about->pos(), QPoint(245, 146));
}

// Splits the X server's screen into two monitors, left and right halves, the right one primary.
bool splitIntoTwoMonitors()
{
    const QString output =
        run(QStringLiteral("xrandr"), {"--listmonitors"}).section(u' ', -1).trimmed();
    const QStringList size = screenSize().split(u'x');
    const int half = size.value(0).toInt() / 2, height = size.value(1).toInt();
    // WIDTH/mm x HEIGHT/mm + X + Y, at 96 dpi.
    auto geometry = [&](int x) {
        return QStringLiteral("%1/%2x%3/%4+%5+0")
            .arg(half)
            .arg(qRound(half * 25.4 / 96))
            .arg(height)
            .arg(qRound(height * 25.4 / 96))
            .arg(x);
    };
    bool left = false, right = false;
    // Qt takes for primary the monitor that shows the primary output.
    run(QStringLiteral("xrandr"), {"--setmonitor", "right", geometry(half), output}, &right);
    run(QStringLiteral("xrandr"), {"--setmonitor", "left", geometry(0), "none"}, &left);
    return left && right &&
           run(QStringLiteral("xrandr"), {"--listmonitors"}).startsWith(u"Monitors: 2");
}

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--panel") == 0)
        return panelMain(argc, argv);

    const bool twoMonitors = qgetenv("ORMALI_TEST_MONITORS") == "2";
    XvfbServer x;
    const QStringList size = screenSize().split(u'x');
    if (twoMonitors ? !x.startXorgDummy(size.value(0).toInt(), size.value(1).toInt())
                    : !x.start(screenSize().toStdString() + "x24"))
        return 1;
    x.useInThisProcess();
    display = QByteArray::fromStdString(x.display());
    if (twoMonitors && !splitIntoTwoMonitors()) {
        std::fprintf(stderr, "tst_screens: xrandr did not make two monitors\n");
        return 1;
    }
    if (qEnvironmentVariableIsSet("ORMALI_TEST_XFT_DPI")) {
        QProcess xrdb;
        xrdb.setProcessEnvironment(displayEnvironment());
        xrdb.start(QStringLiteral("xrdb"), {QStringLiteral("-merge")});
        xrdb.write("Xft.dpi: " + qgetenv("ORMALI_TEST_XFT_DPI") + "\n");
        xrdb.closeWriteChannel();
        if (!xrdb.waitForFinished() || xrdb.exitCode() != 0) {
            std::fprintf(stderr, "tst_screens: xrdb failed (package x11-xserver-utils)\n");
            return 1;
        }
    }
    QTemporaryDir dir;
    const QString ready = dir.filePath(QStringLiteral("openbox-ready"));
    QProcess wm;
    wm.setProcessEnvironment(displayEnvironment());
    wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm.start(QStringLiteral("openbox"),
             {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
              QStringLiteral("touch ") + ready});
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(ready) && timer.elapsed() < 10000 && wm.state() != QProcess::NotRunning)
        QThread::msleep(20);
    if (!QFile::exists(ready)) {
        std::fprintf(stderr, "tst_screens: openbox did not start (package openbox)\n");
        return 1;
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        ormali::prepareApplication();
        if (twoMonitors) {
            TestMonitors test;
            status = QTest::qExec(&test, argc, argv);
        } else {
            TestScreens test;
            status = QTest::qExec(&test, argc, argv);
        }
    }
    wm.terminate();
    wm.waitForFinished(3000);
    return status;
}

#include "tst_screens.moc"
