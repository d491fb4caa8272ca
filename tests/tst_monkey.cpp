// The monkey: random clicks, keys and window switches through Ormali's real windows, with every
// rule's invariant checked after each event (tests/monkey.h).
//
// The test command plays 20,000 events from a fixed seed. The same test plays any other run
// (headless: QT_QPA_PLATFORM=offscreen); scripts/soak.sh plays the README's soak of a million
// events under the sanitizers. By hand:
//   ORMALI_MONKEY_EVENTS=1000000 ORMALI_MONKEY_SEED=7 build-asan/tests/tst_monkey
//   monkeyKeepsTheRules ORMALI_MONKEY_SEED=random ...            a seed from the clock (printed)
//   ORMALI_MONKEY_REPLAY=events.txt ...      the events of a file, one a line as a failure prints
//   ORMALI_MONKEY_TRACE=1 ...                each event and the state after it, as it is played
// A failure prints its seed, the invariant broken and the shortest list of events found that
// still breaks it.
#include "monkey.h"

#include "appearance.h"
#include "catalogue.h"
#include "colours.h"
#include "controls.h"
#include "game.h"
#include "layout.h"
#include "probes.h"
#include "tform1.h"
#include "tform2.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTest>

using namespace monkey;
using ormali::testing::inDot;
namespace colours = ormali::colours;

class tst_Monkey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void eventsComeFromTheSeedAlone();
    void eventsReadBackFromTheirText();
    void checkerCatchesEachBrokenRule_data();
    void checkerCatchesEachBrokenRule();
    void shrinkingKeepsAShortListThatStillFails();

    void monkeyKeepsTheRules();
};

void tst_Monkey::initTestCase()
{
    ormali::prepareApplication();
    // Closing the main window ends a run of the program; the monkey starts another.
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_Monkey::eventsComeFromTheSeedAlone()
{
    // Catches a generator that draws from anything but its seed: a failure could not be replayed.
    const QList<Event> a = generate(42, 3000);
    QCOMPARE(a.size(), 3000);
    QVERIFY(a == generate(42, 3000));
    QVERIFY(a != generate(43, 3000));
    // Every kind of event is there.
    QSet<int> kinds;
    for (const Event &e : a)
        kinds.insert(e.kind);
    QCOMPARE(kinds.size(), 7);
}

void tst_Monkey::eventsReadBackFromTheirText()
{
    // Catches a printed failure that cannot be replayed as printed.
    for (const Event &e : generate(7, 5000)) {
        const auto back = fromText(toText(e));
        QVERIFY2(back.has_value(), qPrintable(toText(e)));
        // Fields an event kind does not use are not written.
        Event expected = e;
        if (e.kind == Event::Key) {
            expected.where = Event::Main;
            expected.aim = Event::AtPoint;
            expected.button = Qt::LeftButton;
            expected.pos = {};
        } else {
            expected.key = 0;
            expected.modifiers = {};
            if (e.kind == Event::Activate) {
                expected.aim = Event::AtPoint;
                expected.button = Qt::LeftButton;
                expected.pos = {};
            }
            if (e.kind == Event::Drag)
                expected.button = Qt::LeftButton;
        }
        QVERIFY2(*back == expected, qPrintable(toText(e) + " read as " + toText(*back)));
    }
    QVERIFY(!fromText(QStringLiteral("click main left 1")).has_value());
    QVERIFY(!fromText(QStringLiteral("jump main")).has_value());
}

// A game in progress, played through the window: started, two cities answered right and two
// wrong. Then one fault, made by hand, must be caught by the checker under its name.
void tst_Monkey::checkerCatchesEachBrokenRule_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("invariant");

    QTest::newRow("lime dot without a correct answer") << "lime"
                                                       << "lime dots";
    QTest::newRow("red dot without an error") << "red"
                                              << "red dots";
    QTest::newRow("name shown on a blue dot") << "name"
                                              << "name shown iff red";
    QTest::newRow("error label out of step") << "errorLabel"
                                             << "error label";
    QTest::newRow("correct label out of step") << "correctLabel"
                                               << "correct label";
    QTest::newRow("one dot disabled") << "oneDot"
                                      << "dots all alike";
    QTest::newRow("dots disabled while a question is asked") << "allDots"
                                                             << "dots disabled iff walk or end";
    QTest::newRow("rank beyond the end") << "rank"
                                         << "rank range";
    QTest::newRow("a city asked twice") << "order"
                                        << "order";
    QTest::newRow("question of another city") << "question"
                                              << "question text";
    QTest::newRow("reveal offered after the first answer") << "reveal"
                                                           << "reveal button";
    QTest::newRow("pass refused during a game") << "pass"
                                                << "pass button";
    QTest::newRow("attempt written wrong") << "essai"
                                           << "attempt text";
    QTest::newRow("hand-off to an unknown address") << "handoff"
                                                    << "hand-off target";
    QTest::newRow("name label moved") << "moved"
                                      << "name place";
    QTest::newRow("dot moved") << "dotMoved"
                               << "dot place";
    QTest::newRow("a fixed text rewritten") << "fixedText"
                                            << "fixed text";
    QTest::newRow("close button disabled") << "close"
                                           << "always enabled";
    QTest::newRow("attempt label hidden") << "essaiHidden"
                                          << "attempt shown";
    QTest::newRow("hint hidden with the question shown") << "hint"
                                                         << "hint with question";
    QTest::newRow("a counter's caption hidden") << "caption"
                                                << "counters shown";
    QTest::newRow("a city ahead painted") << "ahead"
                                          << "cities ahead are blue";
    QTest::newRow("yellow box of another city") << "box"
                                                << "yellow box";
    QTest::newRow("question table rewritten") << "table"
                                              << "question table";
    QTest::newRow("link of another colour") << "link"
                                            << "link colour";
}

void tst_Monkey::checkerCatchesEachBrokenRule()
{
    // Catches a checker that lets a broken rule through: the monkey would then prove nothing.
    QFETCH(QString, fault);
    QFETCH(QString, invariant);

    Program program;
    TForm1 *form = program.form();
    ormali::Game &game = form->game();
    auto click = [&](QPoint p) { QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, p); };
    auto dot = [&](int k) { return ormali::testing::dot(form, k); };
    auto asked = [&] { return game.ordre[std::size_t(game.rang)]; };
    click(ormali::layout::fixedControl(u"re_commencer").geometry.center());
    click(inDot(asked()));
    click(inDot(asked()));
    for (int wrong = 0; wrong < 2; ++wrong) {
        int other = 1;
        while (other == asked() || dot(other)->fill() != colours::blue)
            ++other;
        click(inDot(other));
    }
    QCOMPARE(game.rang, 5);
    QCOMPARE(game.nb_reussis, 2);
    QCOMPARE(game.nb_erreurs, 2);
    Checker checker(program);
    QVERIFY2(checker.check(program).isEmpty(), qPrintable(checker.check(program).join('\n')));

    auto label = [&](const QString &name) {
        return ormali::testing::control<TextLabel>(form, name);
    };
    const int ahead = game.ordre[30];
    if (fault == "lime")
        dot(ahead)->setFill(colours::lime);
    else if (fault == "red") {
        dot(ahead)->setFill(colours::red);
        ormali::testing::nameLabel(form, ahead)->show();
    } else if (fault == "name")
        ormali::testing::nameLabel(form, ahead)->show();
    else if (fault == "errorLabel")
        label(QStringLiteral("Nbrerreur"))->setText(QStringLiteral("3"));
    else if (fault == "correctLabel")
        label(QStringLiteral("nbrreussi"))->setText(QStringLiteral("1"));
    else if (fault == "oneDot")
        dot(7)->setActive(false);
    else if (fault == "allDots")
        for (int k = 1; k <= ormali::cityCount; ++k)
            dot(k)->setActive(false);
    else if (fault == "rank")
        game.rang = 55;
    else if (fault == "order")
        game.ordre[40] = game.ordre[41];
    else if (fault == "question")
        label(QStringLiteral("question"))->setText(QStringLiteral("Où est Nowhere ?"));
    else if (fault == "reveal")
        form->findChild<QWidget *>(QStringLiteral("boutonVoir"))->setEnabled(true);
    else if (fault == "pass")
        form->findChild<QWidget *>(QStringLiteral("boutonPasse"))->setEnabled(false);
    else if (fault == "essai")
        label(QStringLiteral("essai"))->setText(QStringLiteral("essai n°0"));
    else if (fault == "handoff")
        QDesktopServices::openUrl(QUrl(QStringLiteral("https://example.com/")));
    else if (fault == "moved")
        label(QStringLiteral("lp12"))->move(0, 0);
    else if (fault == "dotMoved")
        dot(12)->move(0, 0);
    else if (fault == "fixedText")
        label(QStringLiteral("Label2"))->setText(QStringLiteral(" mauvaise réponse "));
    else if (fault == "close")
        form->findChild<QWidget *>(QStringLiteral("BitBtn1"))->setEnabled(false);
    else if (fault == "essaiHidden")
        label(QStringLiteral("essai"))->hide();
    else if (fault == "hint")
        label(QStringLiteral("Label1"))->hide();
    else if (fault == "caption")
        label(QStringLiteral("messagereussi"))->hide();
    else if (fault == "ahead") {
        // Painted and named as an error paints and names, with the count to match.
        dot(ahead)->setFill(colours::red);
        ormali::testing::nameLabel(form, ahead)->show();
        ++game.nb_erreurs;
        label(QStringLiteral("Nbrerreur"))->setText(QStringLiteral("3"));
    } else if (fault == "box")
        label(QStringLiteral("pays_a_voir"))->setText(QStringLiteral("Nowhere ?"));
    else if (fault == "table")
        game.questions[9] = "Nowhere ?";
    else if (fault == "link") {
        auto *link = program.about()->findChild<QLabel *>(QStringLiteral("Label8"));
        QPalette p = link->palette();
        p.setColor(QPalette::WindowText, colours::blue);
        link->setPalette(p);
    } else
        QFAIL("unknown fault");

    const QStringList failures = checker.check(program);
    QVERIFY2(!failures.isEmpty(), "the checker missed the fault");
    bool named = false;
    for (const QString &f : failures)
        named = named || f.startsWith(invariant + ':');
    QVERIFY2(named, qPrintable(failures.join('\n')));
}

void tst_Monkey::shrinkingKeepsAShortListThatStillFails()
{
    // Catches a shrinker that loses the failure or keeps the whole list: a fault planted in the
    // program (the third error of a game also paints a dot lime) is found and reported by a
    // short list of events that, replayed, fails the same way.
    Monkey m;
    m.afterEvent = [](Program &program) {
        ormali::Game &game = program.form()->game();
        if (game.nb_erreurs >= 3 && game.rang <= ormali::cityCount) {
            for (int k = 1; k <= ormali::cityCount; ++k) {
                CircleShape *dot = ormali::testing::dot(program.form(), k);
                if (dot->fill() == colours::blue && k != game.ordre[std::size_t(game.rang)]) {
                    dot->setFill(colours::lime);
                    break;
                }
            }
        }
    };
    const QList<Event> events = generate(2024, 3000);
    const auto failure = m.run(events);
    QVERIFY(failure.has_value());
    QCOMPARE(failure->invariant(), QStringLiteral("lime dots"));
    const auto [shortest, shortFailure] = m.shrink(events, *failure, 60000);
    // At least a start and the clicks (double-clicks count twice) that make three errors; far
    // fewer than the events it took at random.
    QVERIFY2(shortest.size() >= 2 && shortest.size() <= 12,
             qPrintable(QString::number(shortest.size())));
    QVERIFY(shortest.size() < failure->index);
    const auto again = m.run(shortest);
    QVERIFY(again.has_value());
    QCOMPARE(again->invariant(), QStringLiteral("lime dots"));
    QCOMPARE(again->index, int(shortest.size()) - 1);
}

void tst_Monkey::monkeyKeepsTheRules()
{
    // Catches any sequence of input that crashes the program or breaks one of its rules.
    const QByteArray seedText = qgetenv("ORMALI_MONKEY_SEED");
    const std::uint64_t seed = seedText == "random"
                                   ? std::uint64_t(QDateTime::currentMSecsSinceEpoch())
                               : seedText.isEmpty() ? 20250607u
                                                    : seedText.toULongLong();
    const int count = qEnvironmentVariableIsSet("ORMALI_MONKEY_EVENTS")
                          ? qEnvironmentVariableIntValue("ORMALI_MONKEY_EVENTS")
                          : 20000;

    QList<Event> events;
    const QString replay = qEnvironmentVariable("ORMALI_MONKEY_REPLAY");
    if (!replay.isEmpty()) {
        QFile file(replay);
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(replay));
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty() || line.startsWith('#'))
                continue;
            const auto e = fromText(QString::fromUtf8(line));
            QVERIFY2(e.has_value(), line.constData());
            events.append(*e);
        }
        qInfo("replaying %lld events from %s", qlonglong(events.size()), qPrintable(replay));
    } else {
        events = generate(seed, count);
        qInfo("seed %llu, %d events", qulonglong(seed), count);
    }

    Monkey m;
    QElapsedTimer timer;
    timer.start();
    long rssAfterFirst = -1, heapAfterFirst = -1, heapAtEnd = -1;
    const auto failure = m.run(events, [&](int i) {
        if (i + 1 == 10000) {
            rssAfterFirst = peakRssKiB();
            heapAfterFirst = heapInUseKiB();
        }
        if (i + 1 == events.size())
            heapAtEnd = heapInUseKiB(); // while the last run of the program is still open
        // Every 10,000 events for the first 100,000, where memory settles; then every tenth.
        if ((i + 1) % 10000 == 0 && (i + 1 <= 100000 || (i + 1) % qMax(10000, count / 10) == 0))
            qInfo("%d events, %.0f s, peak RSS %ld KiB, heap in use %ld KiB", i + 1,
                  timer.elapsed() / 1000.0, peakRssKiB(), heapInUseKiB());
    });
    const double seconds = timer.elapsed() / 1000.0;

    if (failure) {
        QString report =
            QStringLiteral("seed %1: after event %2 (%3): %4\n")
                .arg(seed)
                .arg(failure->index)
                .arg(failure->index >= 0 ? toText(events[failure->index]) : QStringLiteral("start"))
                .arg(failure->message);
        const auto [shortest, shortFailure] = m.shrink(events, *failure);
        report += QStringLiteral("shortest list found (%1 events), failing with: %2\n")
                      .arg(shortest.size())
                      .arg(shortFailure.message);
        for (const Event &e : shortest)
            report += toText(e) + QLatin1Char('\n');
        QFAIL(qPrintable(report));
    }
    qInfo("%lld events in %.1f s (%.0f us each): %d runs of the program, %d games started, "
          "%d played to their end",
          qlonglong(events.size()), seconds, seconds * 1e6 / qMax<qsizetype>(1, events.size()),
          m.programs(), m.games(), m.gamesEnded());
    if (rssAfterFirst > 0) {
        const long rss = peakRssKiB();
        qInfo("after 10000 events: peak RSS %ld KiB, heap in use %ld KiB; at the end: %ld KiB "
              "(%+ld), %ld KiB (%+ld)",
              rssAfterFirst, heapAfterFirst, rss, rss - rssAfterFirst, heapAtEnd,
              heapAtEnd - heapAfterFirst);
    }
}

int main(int argc, char *argv[])
{
    // A soak plays for longer than the five minutes Qt Test gives one test function; the test
    // command's short run is bounded by CTest's timeout instead.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    QApplication app(argc, argv);
    tst_Monkey test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_monkey.moc"
