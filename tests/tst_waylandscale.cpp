// The program natively on Wayland, drawn smaller: sway (support/waylandcompositor.h) on a 1920 x
// 1080 output at scale 2, 960 x 540 of its pixels, lower than the window, which the program then
// draws at a ratio of device pixels that is no whole number (fittoscreen.h). The compositor runs
// first, as a desktop does; the test then starts as the program starts (the window system, the
// fit to the screen, which starts it again drawn smaller), and reads what the compositor shows
// through its screenshots (grim). Input goes through Qt, on the window handle: the headless
// compositor has no seat.
#include "layout.h"
#include "startup.h"
#include "waylandcompositor.h"
#include "windowfixture.h"

#include <QProcess>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
namespace layout = ormali::layout;

namespace {

const HeadlessCompositor::Output output{{1920, 1080}, 2};

// Where sway shows the window of this process titled `title`, in the output's device pixels.
QRect shownAt(const HeadlessCompositor &sway, const QString &title)
{
    const auto windows = sway.windows();
    for (const HeadlessCompositor::Window &w :
         windows.value_or(QList<HeadlessCompositor::Window>{}))
        if (w.pid == QCoreApplication::applicationPid() && w.title == title)
            return QRect(w.rect.topLeft() * output.scale, w.rect.size() * output.scale);
    return {};
}

// The device pixels where the screen shows `window` otherwise than it draws itself, in the
// window's own device pixels.
QList<QPoint> differing(const QImage &screen, const QRect &shown, const QImage &drawn)
{
    QList<QPoint> found;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb drawnPixel = x < drawn.width() && y < drawn.height() ? drawn.pixel(x, y) : 0;
            if (screen.pixel(shown.topLeft() + QPoint(x, y)) != drawnPixel)
                found.append(QPoint(x, y));
        }
    }
    return found;
}

} // namespace

class TestWaylandScale : public QObject
{
    Q_OBJECT

public:
    explicit TestWaylandScale(HeadlessCompositor &sway) : m_sway(sway) {}

private slots:
    void drawnSmallerWhole();
    void screenShowsTheWindowAfterAGame();

private:
    HeadlessCompositor &m_sway;
};

void TestWaylandScale::drawnSmallerWhole()
{
    // Catches a factor at which Qt gives the window back a row or a column short of its size in
    // the compositor's whole pixels (0.959893 here: 616 x 560): its last row of device pixels is
    // then never painted.
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    const qreal ratio = f.form->devicePixelRatioF();
    qInfo("drawn at %.6f device pixels a pixel", ratio);
    QVERIFY(ratio > 1.8 && ratio < 2.0);
    QCOMPARE(f.form->size(), layout::windowSize);
    QRect shown;
    QTRY_VERIFY_WITH_TIMEOUT((shown = shownAt(m_sway, f.form->windowTitle())).isValid(), 10000);
    QVERIFY(QRect(QPoint(0, 0), output.pixels).contains(shown));
}

void TestWaylandScale::screenShowsTheWindowAfterAGame()
{
    // Catches device pixels cleared for a repaint and not painted again, at the edges of the
    // dots, labels and buttons repainted during a game or at the window's last row and column:
    // after a game of right and wrong answers and reveals, the screen shows the window pixel for
    // pixel as the window draws itself afresh in the same state.
    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.start();
    QCOMPARE(f.game().rang, 1);
    for (int rank = 1; rank <= ormali::cityCount; ++rank) {
        if (rank % 5 == 0) {
            f.click(f.centreOf(u"boutonVoir"_s));
            f.click(f.centreOf(u"boutonVoir"_s));
        }
        const int asked = f.asked();
        if (rank % 3 == 0) { // a wrong answer first: another city's dot
            const int other = asked % ormali::cityCount + 1;
            if (f.dot(other)->isEnabled())
                f.click(f.inDot(other));
        }
        if (f.game().rang == rank)
            f.click(f.inDot(asked));
        QTest::qWait(20); // lets each move reach the compositor as a frame of its own
    }
    QCOMPARE(f.text(u"question"_s), u"Le jeu est terminé."_s);
    QTest::qWait(500); // the compositor's next frame
    QRect shown;
    QTRY_VERIFY_WITH_TIMEOUT((shown = shownAt(m_sway, f.form->windowTitle())).isValid(), 10000);
    const QImage screen = m_sway.screenshot();
    QCOMPARE(screen.size(), output.pixels);
    const QImage drawn = f.form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QList<QPoint> stale = differing(screen, shown, drawn);
    qInfo("window shown at (%d, %d), %d x %d device pixels; %lld of them differ from a fresh "
          "drawing",
          shown.x(), shown.y(), shown.width(), shown.height(), qlonglong(stale.size()));
    if (!stale.isEmpty()) {
        screen.copy(shown).save(QDir::temp().filePath(u"tst_waylandscale-screen.png"_s));
        drawn.save(QDir::temp().filePath(u"tst_waylandscale-drawn.png"_s));
        const QPoint p = stale.first();
        qWarning("first at (%d, %d): screen %08x, drawn %08x (both kept in %s)", p.x(), p.y(),
                 screen.pixel(shown.topLeft() + p),
                 p.x() < drawn.width() && p.y() < drawn.height() ? drawn.pixel(p) : 0,
                 qPrintable(QDir::tempPath()));
    }
    QVERIFY2(stale.isEmpty(), "the screen shows pixels that the window no longer draws");
}

namespace {

// The program as it starts, in this process, on the compositor the outer test started: the
// window system, the fit to the screen (which starts it again drawn smaller), the look; then the
// tests.
int runAsTheProgram(int argc, char **argv, HeadlessCompositor &sway)
{
    ormali::startup::Startup startup(argc, argv);
    QApplication app(startup.argc(), startup.argv());
    startup.fitToScreen(layout::windowSize, layout::windowPos);
    startup.displayOpened();
    ormali::prepareApplication();
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    TestWaylandScale test(sway);
    return QTest::qExec(&test, int(args.size()), args.data());
}

} // namespace

int main(int argc, char *argv[])
{
    // Sway runs in the outer test; the program, which starts itself again, reaches it by the
    // environment and asks it for its windows and screenshots by its socket (SWAYSOCK).
    std::unique_ptr<HeadlessCompositor> sway = HeadlessCompositor::make(u"sway", output);
    if (argc >= 2 && std::strcmp(argv[1], "--program") == 0)
        return sway->attach() ? runAsTheProgram(argc, argv, *sway) : 1;
    if (!sway->start()) {
        std::fprintf(stderr, "tst_waylandscale: %s\n", qPrintable(sway->error()));
        return 1;
    }
    sway->useInThisProcess();
    qputenv("QT_QPA_PLATFORM", "wayland");
    QCoreApplication app(argc, argv);
    QStringList args{u"--program"_s};
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationFilePath(), args);
    program.waitForFinished(-1);
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : 1;
}

#include "tst_waylandscale.moc"
