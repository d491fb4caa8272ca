// What one event costs in the real main window, offscreen: the press and release through the
// window, the handler, and the repaint of what changed, until the window is on screen again.
//
//   bench_events [--announce] [games]    (default 400 games of each kind)
//
// Offscreen no screen reader listens, and the program tells it nothing, as on a desktop without
// one. With --announce it tells everything it would tell a listening screen reader: the events
// that keep its view current and the announcer's phrase after each event (announcer.h), all but
// their journey over D-Bus. On a desktop with the accessibility bus (bench/on_desktop.py, which
// also plays a listening screen reader) it joins that bus as the program does, and the journey
// is measured too.
//
// It plays games of three kinds: every city answered right, every city answered wrong (a blue
// dot other than the asked one), and the reveal walk ("&Voir" 53 times); each game starts with
// a restart. For each kind of event it prints the median and the 99th percentile of its cost,
// and the pixels repainted: the area of the window that was painted again (each pixel once,
// however many controls drew it) and the area all paint events covered together.
#include "appearance.h"
#include "catalogue.h"
#include "game.h"
#include "handoffrecorder.h"
#include "layout.h"
#include "screenreader.h"
#include "startup.h"
#include "tform1.h"
#include "tform2.h"

#include <QAccessible>
#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Sums up what the main window paints between two reset()s.
class RepaintMeter : public QObject
{
public:
    explicit RepaintMeter(QWidget *window) : m_window(window) {}

    void reset()
    {
        m_region = QRegion();
        m_covered = 0;
    }
    long uniquePixels() const
    {
        long area = 0;
        for (const QRect &r : m_region)
            area += long(r.width()) * r.height();
        return area;
    }
    long coveredPixels() const { return m_covered; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->window() == m_window) {
                const QRegion r = static_cast<QPaintEvent *>(event)->region().translated(
                    w->mapTo(m_window, QPoint(0, 0)));
                m_region += r & m_window->rect();
                for (const QRect &rect : r)
                    m_covered += long(rect.width()) * rect.height();
            }
        }
        return false;
    }

private:
    QWidget *m_window;
    QRegion m_region;
    long m_covered = 0;
};

struct Sample
{
    double us;
    long unique;
    long covered;
};

class Bench
{
public:
    Bench(TForm1 &form, RepaintMeter &meter) : m_form(form), m_meter(meter) {}

    // For comparison: the whole window painted again, with nothing changed.
    void repaintAll()
    {
        m_meter.reset();
        const auto start = std::chrono::steady_clock::now();
        m_form.update();
        QCoreApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        m_samples["(whole window repainted)"].push_back(
            {std::chrono::duration<double, std::micro>(end - start).count(), m_meter.uniquePixels(),
             m_meter.coveredPixels()});
    }

    // A left click at pos (window coordinates), then everything it set going, painted.
    void click(const char *kind, QPoint pos)
    {
        QWindow *w = m_form.windowHandle();
        m_meter.reset();
        const auto start = std::chrono::steady_clock::now();
        m_time += 1000; // far apart: never a double-click
        qt_handleMouseEvent(w, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, {}, m_time);
        qt_handleMouseEvent(w, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, {}, m_time + 20);
        QCoreApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        m_samples[kind].push_back({std::chrono::duration<double, std::micro>(end - start).count(),
                                   m_meter.uniquePixels(), m_meter.coveredPixels()});
    }

    void report() const
    {
        std::printf("%-34s %7s %9s %9s %14s %14s\n", "event", "count", "median", "p99",
                    "pixels, median", "covered, med.");
        for (const auto &[kind, samples] : m_samples) {
            std::vector<double> us;
            std::vector<long> unique, covered;
            for (const Sample &s : samples) {
                us.push_back(s.us);
                unique.push_back(s.unique);
                covered.push_back(s.covered);
            }
            std::sort(us.begin(), us.end());
            std::sort(unique.begin(), unique.end());
            std::sort(covered.begin(), covered.end());
            const std::size_t n = us.size();
            std::printf("%-34s %7zu %6.0f us %6.0f us %14ld %14ld\n", kind.c_str(), n, us[n / 2],
                        us[std::min(n - 1, n * 99 / 100)], unique[n / 2], covered[n / 2]);
        }
        std::printf("(the whole window is 616 x 561 = 345576 pixels)\n");
    }

private:
    TForm1 &m_form;
    RepaintMeter &m_meter;
    std::map<std::string, std::vector<Sample>> m_samples;
    int m_time = 0;
};

QPoint dotCentre(int k)
{
    return {ormali::city(k).dotLeft + 4, ormali::city(k).dotTop + 8};
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // All a screen reader is told, offscreen: no session bus says that none is on.
    if (std::find_if(argv + 1, argv + argc, [](const char *a) {
            return std::strcmp(a, "--announce") == 0;
        }) != argv + argc)
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ormali-bench-bus");
    // As the program starts: joined to the accessibility bus where there is one (on a desktop:
    // bench/on_desktop.py).
    ormali::startup::Startup startup(argc, argv);
    QApplication app(startup.argc(), startup.argv());
    startup.displayOpened();
    int games = 400;
    bool announce = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--announce") == 0)
            announce = true;
        else
            games = std::max(1, std::atoi(argv[i]));
    }

    ormali::prepareApplication();
    TForm1 form;
    if (announce) {
        // Offscreen Qt's bridge never becomes active: what it tells when a screen reader turns
        // up. With no session bus to say that none is on, the program takes one to listen.
        QAccessible::setActive(true);
        if (!ormali::accessibility::screenReaderListens()) {
            std::fprintf(stderr, "bench_events: the program takes no screen reader to listen\n");
            return 2;
        }
    }
    TForm2 about;
    form.setAboutWindow(&about);
    HandOffRecorder handOffs; // F1 and the links open nothing
    std::uint32_t seed = 1;
    form.game().setClock([&seed] { return seed += 7919; });
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QCoreApplication::processEvents();

    RepaintMeter meter(&form);
    app.installEventFilter(&meter);
    Bench bench(form, meter);
    ormali::Game &game = form.game();
    const QPoint start = ormali::layout::fixedControl(u"re_commencer").geometry.center();
    const QPoint reveal = ormali::layout::fixedControl(u"boutonVoir").geometry.center();

    bench.click("first start", start);
    while (game.rang <= ormali::cityCount) // so that the first restart follows a reveal walk too
        bench.click("reveal", reveal);
    for (int g = 0; g < 3 * games; ++g) {
        switch (g % 3) {
        case 0: // every city right
            bench.click("restart after a reveal walk", start);
            while (game.rang <= ormali::cityCount)
                bench.click("answer, right", dotCentre(game.ordre[std::size_t(game.rang)]));
            break;
        case 1: // every city wrong, as long as another blue dot is left
            bench.click("restart after a won game", start);
            while (game.rang <= ormali::cityCount &&
                   game.nb_erreurs + game.nb_reussis + 1 == game.rang) {
                const int asked = game.ordre[std::size_t(game.rang)];
                int other = 0;
                for (int r = game.rang + 1; r <= ormali::cityCount && !other; ++r)
                    other = game.ordre[std::size_t(r)];
                if (other)
                    bench.click("answer, wrong", dotCentre(other));
                else
                    bench.click("answer, right", dotCentre(asked));
            }
            break;
        case 2: // the reveal walk
            bench.click("restart after a lost game", start);
            while (game.rang <= ormali::cityCount)
                bench.click("reveal", reveal);
            break;
        }
    }
    for (int i = 0; i < 200; ++i)
        bench.repaintAll();
    std::printf("One event through the main window, %s, %d games of each kind%s:\n",
                qPrintable(QGuiApplication::platformName()), games,
                announce ? ", everything told as to a screen reader" : "");
    bench.report();
    return 0;
}
