// The rules of a game, played against a board that records every control.
#include "fakeboard.h"
#include "game.h"

#include <QTest>

#include <algorithm>
#include <numeric>

using namespace ormali;
using namespace Qt::StringLiterals;

namespace {

// A game on a fresh board, with the clock fixed so that the order of questions is known.
struct Table
{
    FakeBoard board;
    Game game{board};
    std::uint32_t now = 0;

    Table()
    {
        game.setClock([this] { return now; });
    }

    // The window opens: it is activated once, then the start button is pressed.
    void open() { game.FormActivate(); }
    void start(std::uint32_t seed = 0)
    {
        now = seed;
        game.re_commencerClick();
    }

    int asked() const { return game.ordre[std::size_t(game.rang)]; }
    void click(int k) { game.spMouseUp(dotName(k)); }
    void answer() { click(asked()); }
    // A dot that is still blue and is not the asked city; 0 if there is none.
    int wrongBlueDot() const
    {
        for (int k = 1; k <= cityCount; ++k)
            if (k != asked() && board.dotColour(dotName(k)) == Colour::Blue)
                return k;
        return 0;
    }
    void wrong() { click(wrongBlueDot()); }

    QList<int> order() const { return QList<int>(game.ordre.begin() + 1, game.ordre.end()); }
    QString question(int k) const { return toQString(city(k).question); }

    // What a player sees, in one string, for comparing two moments of a game.
    QString look() const
    {
        QStringList s{board.dots(), board.enabledDots(), board.names()};
        for (const char *c : {"question", "pays_a_voir", "essai", "Nbrerreur", "nbrreussi",
                              "Label1", "messageerreur", "messagereussi", "re_commencer"})
            s << QStringLiteral("%1:%2:%3")
                     .arg(QLatin1String(c), board.textOf(c))
                     .arg(board.isVisible(c));
        for (const char *c : {"boutonPasse", "boutonVoir"})
            s << QStringLiteral("%1:%2").arg(QLatin1String(c)).arg(board.isEnabled(c));
        return s.join(u'|');
    }
};

QString withCharAt(QString s, int k, char c)
{
    s[k - 1] = QLatin1Char(c);
    return s;
}

// A game reaches each of the states a restart can come from.
enum class Moment {
    Started,
    MidGameWithErrors,
    RevealWalk,
    WonAll,
    LostLast,
    PassedLast,
    RevealedAll
};

void playTo(Table &t, Moment m)
{
    t.start(12345);
    switch (m) {
    case Moment::Started:
        break;
    case Moment::MidGameWithErrors:
        t.wrong();
        t.answer();
        t.wrong();
        t.game.boutonPasseClick();
        break;
    case Moment::RevealWalk:
        t.game.boutonVoirClick();
        t.game.boutonVoirClick();
        t.game.boutonPasseClick();
        break;
    case Moment::WonAll:
        while (t.game.rang <= cityCount)
            t.answer();
        break;
    case Moment::LostLast:
        while (t.game.rang < cityCount - 1)
            t.answer();
        t.game.boutonPasseClick();
        t.wrong();
        break;
    case Moment::PassedLast:
        for (int i = 0; i < cityCount; ++i)
            t.game.boutonPasseClick();
        break;
    case Moment::RevealedAll:
        for (int i = 0; i < cityCount; ++i)
            t.game.boutonVoirClick();
        break;
    }
}

// Facts that hold after every step of a game that was started by the start button.
void checkGameInvariants(const Table &t)
{
    const QString dots = t.board.dots();
    QCOMPARE(dots.count(u'g'), t.game.nb_reussis);
    QCOMPARE(dots.count(u'r'), t.game.nb_erreurs);
    for (int k = 1; k <= cityCount; ++k)
        QCOMPARE(t.board.names()[k - 1] == u'1', dots[k - 1] == u'r');
    QVERIFY(t.game.rang >= 1 && t.game.rang <= cityCount + 1);
    QVERIFY(t.board.enabledDots() == FakeBoard::all('1') ||
            t.board.enabledDots() == FakeBoard::all('0'));
}

} // namespace

Q_DECLARE_METATYPE(Moment)

class GameTest : public QObject
{
    Q_OBJECT

private slots:
    void stateStartsZeroed()
    {
        // Catches state that starts otherwise than zeroed: a rank, a count, a question, an order
        // or a shown name left over from a constructor that sets them.
        Table t;
        QCOMPARE(t.game.rang, 0);
        QCOMPARE(t.game.nb_erreurs + t.game.nb_reussis + t.game.nb_essais, 0);
        QVERIFY(std::all_of(t.game.questions.begin(), t.game.questions.end(),
                            [](auto &q) { return q.empty(); }));
        QVERIFY(
            std::all_of(t.game.ordre.begin(), t.game.ordre.end(), [](int o) { return o == 0; }));
        QVERIFY(std::none_of(t.game.nom_montre.begin(), t.game.nom_montre.end(),
                             [](bool b) { return b; }));
    }

    void activationFillsQuestionsAndZeroesAttemptsOnly()
    {
        // Catches an activation that rewrites the attempt label, or leaves the count.
        Table t;
        t.open();
        QCOMPARE(t.game.questions[25], "Lyon ?");
        QCOMPARE(t.game.questions[34], "Nîmes ?");
        t.start();
        t.answer();
        QCOMPARE(t.board.textOf("essai"), u"essai n°1"_s);
        const QString before = t.look();
        t.board.operations.clear();
        t.game.FormActivate();
        QCOMPARE(t.game.nb_essais, 0);
        QCOMPARE(t.look(), before);
        QVERIFY(t.board.operations.isEmpty());
    }

    void firstStartAsksTheFirstCity()
    {
        // Catches any step of the first start dropped: names, counters, texts and buttons.
        Table t;
        t.open();
        t.start(0);
        QCOMPARE(t.game.ordre[1], 1);
        QCOMPARE(t.game.rang, 1);
        QCOMPARE(t.board.dots(), FakeBoard::all('b'));
        QCOMPARE(t.board.enabledDots(), FakeBoard::all('1'));
        QCOMPARE(t.board.names(), FakeBoard::all('0'));
        QCOMPARE(t.board.textOf("question"), u"Où est Ajaccio ?"_s);
        QCOMPARE(t.board.textOf("pays_a_voir"), u"Ajaccio ?"_s);
        QCOMPARE(t.board.textOf("Nbrerreur"), u"0"_s);
        QCOMPARE(t.board.textOf("nbrreussi"), u"0"_s);
        QCOMPARE(t.board.textOf("re_commencer"), u"Re&commencer"_s);
        QCOMPARE(t.board.textOf("essai"), u"essai n°"_s);
        for (const char *c : {"question", "Label1", "pays_a_voir", "Nbrerreur", "messageerreur",
                              "nbrreussi", "messagereussi"})
            QVERIFY2(t.board.isVisible(c), c);
        QVERIFY(t.board.isEnabled("boutonPasse"));
        QVERIFY(t.board.isEnabled("boutonVoir"));
        QCOMPARE(t.game.nb_essais, 0);
    }

    void firstStartWritesInItsOrder()
    {
        // Catches a first start whose writes are dropped, doubled or reordered: pins what it
        // does to the controls other than the 106 city controls, in order (the counters are
        // shown only after the first question is written).
        Table t;
        t.open();
        t.start(0);
        QStringList ops = t.board.operations;
        ops.removeIf([](const QString &op) { return op.contains(u" sp") || op.contains(u" lp"); });
        QCOMPARE(ops, (QStringList{u"enabled boutonPasse=1"_s, u"visible question=1"_s,
                                   u"visible Label1=1"_s, u"enabled boutonVoir=1"_s,
                                   u"enabled boutonPasse=1"_s, u"text re_commencer=Re&commencer"_s,
                                   u"visible pays_a_voir=1"_s, u"text pays_a_voir=Ajaccio ?"_s,
                                   u"text question=Où est Ajaccio ?"_s, u"text Nbrerreur=0"_s,
                                   u"text nbrreussi=0"_s, u"visible Nbrerreur=1"_s,
                                   u"visible messageerreur=1"_s, u"visible nbrreussi=1"_s,
                                   u"visible messagereussi=1"_s}));
        // The dots are enabled before the names are hidden, and the first start does not
        // repaint the dots.
        const qsizetype firstEnable = t.board.operations.indexOf(u"dotEnabled sp1=1"_s);
        const qsizetype firstHide = t.board.operations.indexOf(u"name lp1=0"_s);
        QVERIFY(firstEnable >= 0 && firstHide > firstEnable);
        QCOMPARE(t.board.operations.filter(u"colour "_s).size(), 0);
    }

    void shuffleFollowsTheGenerator_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::addColumn<QList<int>>("order");
        // Computed by hand from the rule, apart from the engine.
        QTest::newRow("midnight") << 0u << QList<int>{1,  2,  51, 13, 11, 44, 50, 24, 8,  42, 4,
                                                      53, 36, 22, 5,  15, 7,  18, 48, 9,  46, 49,
                                                      10, 47, 21, 12, 28, 37, 41, 33, 38, 30, 43,
                                                      40, 31, 6,  19, 32, 20, 39, 26, 17, 45, 23,
                                                      14, 3,  25, 29, 16, 52, 34, 27, 35};
        QTest::newRow("one millisecond")
            << 1u
            << QList<int>{30, 1,  51, 12, 10, 44, 50, 23, 7,  42, 3,  53, 36, 21, 4,  14, 6,  17,
                          48, 8,  46, 49, 9,  47, 20, 11, 27, 37, 41, 33, 38, 29, 43, 40, 31, 5,
                          18, 32, 19, 39, 25, 16, 45, 22, 13, 2,  24, 28, 15, 52, 34, 26, 35};
        QTest::newRow("noon") << 43200000u
                              << QList<int>{35, 9,  16, 17, 50, 37, 31, 53, 8,  52, 14, 43, 48, 4,
                                            30, 46, 39, 22, 20, 1,  11, 5,  2,  32, 42, 41, 7,  23,
                                            51, 25, 33, 13, 36, 45, 19, 47, 18, 6,  40, 24, 3,  29,
                                            15, 28, 34, 26, 21, 49, 27, 44, 12, 10, 38};
        QTest::newRow("last millisecond")
            << 86399999u
            << QList<int>{20, 43, 26, 22, 6,  44, 39, 23, 5,  38, 50, 32, 4,  45, 21, 11, 40, 3,
                          13, 25, 16, 17, 18, 34, 46, 31, 30, 29, 47, 19, 41, 36, 49, 9,  27, 33,
                          15, 42, 1,  14, 53, 35, 28, 12, 10, 7,  48, 52, 24, 51, 8,  37, 2};
    }
    void shuffleFollowsTheGenerator()
    {
        // Catches any change of the generator or of the way cities are placed in ranks, a
        // shuffle that keeps state from one draw to the next, and a start that asks in another
        // order than the shuffle draws: the shuffle alone, with no game and no board, then a
        // game started at the same seed, both give the order computed by hand. Rank 0 holds no
        // city.
        QFETCH(uint, seed);
        QFETCH(QList<int>, order);
        const Order drawn = shuffledOrder(seed);
        QCOMPARE(drawn[0], 0);
        QCOMPARE(QList<int>(drawn.begin() + 1, drawn.end()), order);
        Table t;
        t.open();
        t.start(seed);
        QCOMPARE(t.order(), order);
    }

    void everySeedGivesAPermutation()
    {
        // Catches a shuffle that can lose or repeat a city; seeds spread over the whole day.
        Table t;
        t.open();
        QList<int> sorted(cityCount);
        std::iota(sorted.begin(), sorted.end(), 1);
        for (std::uint32_t seed = 0; seed < 86'400'000u; seed += 86'399'999u / 4000) {
            t.start(seed);
            QList<int> o = t.order();
            std::sort(o.begin(), o.end());
            QVERIFY2(o == sorted, qPrintable(QString::number(seed)));
        }
    }

    void sameMillisecondGivesSameOrder()
    {
        // Catches an order that depends on anything but the millisecond of the day: two starts
        // in the same millisecond ask alike, the next millisecond otherwise.
        Table t;
        t.open();
        t.start(5000);
        const QList<int> first = t.order();
        t.start(5000);
        QCOMPARE(t.order(), first);
        t.start(5001);
        QVERIFY(t.order() != first);
    }

    void restartClearsTheBoardFromEveryState_data()
    {
        QTest::addColumn<Moment>("moment");
        QTest::newRow("just started") << Moment::Started;
        QTest::newRow("mid game with errors") << Moment::MidGameWithErrors;
        QTest::newRow("reveal walk") << Moment::RevealWalk;
        QTest::newRow("all answered") << Moment::WonAll;
        QTest::newRow("wrong on the last rank") << Moment::LostLast;
        QTest::newRow("passed the last rank") << Moment::PassedLast;
        QTest::newRow("revealed all") << Moment::RevealedAll;
    }
    void restartClearsTheBoardFromEveryState()
    {
        // Catches a restart that leaves a colour, a disabled dot, a shown name, a hidden
        // label or a stale counter behind; the attempt label and count stay as they were.
        QFETCH(Moment, moment);
        Table t;
        t.open();
        playTo(t, moment);
        const QString essai = t.board.textOf("essai");
        const int essais = t.game.nb_essais;
        t.start(777);
        QCOMPARE(t.game.rang, 1);
        QCOMPARE(t.game.nb_erreurs, 0);
        QCOMPARE(t.game.nb_reussis, 0);
        QCOMPARE(t.board.dots(), FakeBoard::all('b'));
        QCOMPARE(t.board.enabledDots(), FakeBoard::all('1'));
        QCOMPARE(t.board.names(), FakeBoard::all('0'));
        QCOMPARE(t.board.textOf("Nbrerreur"), u"0"_s);
        QCOMPARE(t.board.textOf("nbrreussi"), u"0"_s);
        QCOMPARE(t.board.textOf("question"), u"Où est "_s + t.question(t.asked()));
        QCOMPARE(t.board.textOf("pays_a_voir"), t.question(t.asked()));
        for (const char *c : {"question", "Label1", "pays_a_voir", "Nbrerreur", "nbrreussi"})
            QVERIFY2(t.board.isVisible(c), c);
        QVERIFY(t.board.isEnabled("boutonPasse"));
        QVERIFY(t.board.isEnabled("boutonVoir"));
        QCOMPARE(t.board.textOf("essai"), essai);
        QCOMPARE(t.game.nb_essais, essais);
        QCOMPARE(t.board.textOf("re_commencer"), u"Re&commencer"_s);
    }

    void razLeavesTheErrorLabelToTheNextQuestion()
    {
        // Catches a reset that writes the error label itself: the label is written by the
        // question that follows a reset, not by the reset.
        Table t;
        t.open();
        playTo(t, Moment::MidGameWithErrors);
        QCOMPARE(t.board.textOf("Nbrerreur"), u"2"_s);
        t.game.raz();
        QCOMPARE(t.game.nb_erreurs, 0);
        QCOMPARE(t.board.textOf("Nbrerreur"), u"2"_s);
        QCOMPARE(t.board.textOf("nbrreussi"), u"0"_s);
        QCOMPARE(t.board.dots(), FakeBoard::all('b'));
        QCOMPARE(t.board.names().count(u'1'), 2); // raz leaves the names to montrer_les_noms
    }

    void clickBeforeTheFirstGameOnlyResets()
    {
        // Catches a click before the first game that counts, advances or hides a name.
        Table t;
        t.open();
        const QString before = t.look();
        t.click(17);
        QCOMPARE(t.look(), before);
        QCOMPARE(t.game.rang, 1);
        QCOMPARE(t.game.nb_reussis + t.game.nb_erreurs + t.game.nb_essais, 0);
        QCOMPARE(t.board.operations.size(), 1 + cityCount); // nbrreussi "0", then 53 blue dots
        QCOMPARE(t.board.operations.first(), u"text nbrreussi=0"_s);
    }

    void correctFirstAnswerCountsTheAttempt()
    {
        // Catches a first right answer that does not count the attempt as "essai n°1" (no
        // blank), leaves "&Voir" offered, leaves the dot blue or shows its name.
        Table t;
        t.open();
        t.start(0);
        t.answer(); // Ajaccio
        QCOMPARE(t.board.dots(), withCharAt(FakeBoard::all('b'), 1, 'g'));
        QCOMPARE(t.board.names(), FakeBoard::all('0'));
        QCOMPARE(t.board.textOf("essai"), u"essai n°1"_s);
        QVERIFY(!t.board.isEnabled("boutonVoir"));
        QCOMPARE(t.game.rang, 2);
        QCOMPARE(t.board.textOf("question"), u"Où est Amiens ?"_s);
        QCOMPARE(t.board.textOf("pays_a_voir"), u"Amiens ?"_s);
        QCOMPARE(t.board.textOf("nbrreussi"), u"1"_s);
        QCOMPARE(t.board.textOf("Nbrerreur"), u"0"_s);
    }

    void wrongClickRevealsAskedCity_data()
    {
        QTest::addColumn<int>("rank");
        QTest::newRow("first rank") << 1;
        QTest::newRow("middle rank") << 20;
    }
    void wrongClickRevealsAskedCity()
    {
        // Catches painting the clicked dot instead of the asked one, a name left hidden, a
        // counter not written, or a first wrong click that does not count the attempt.
        QFETCH(int, rank);
        Table t;
        t.open();
        t.start(0);
        while (t.game.rang < rank)
            t.answer();
        const int asked = t.asked();
        const int clicked = t.wrongBlueDot();
        const QString dots = t.board.dots();
        t.click(clicked);
        QCOMPARE(t.board.dots(), withCharAt(dots, asked, 'r'));
        QCOMPARE(t.board.names(), withCharAt(FakeBoard::all('0'), asked, '1'));
        QCOMPARE(t.board.textOf("Nbrerreur"), u"1"_s);
        QCOMPARE(t.game.rang, rank + 1);
        QCOMPARE(t.board.textOf("question"), u"Où est "_s + t.question(t.asked()));
        QCOMPARE(t.board.textOf("essai"), u"essai n°1"_s);
        QVERIFY(!t.board.isEnabled("boutonVoir"));
        checkGameInvariants(t);
    }

    void clickOnAnsweredDotIsIgnored_data()
    {
        QTest::addColumn<char>("colour");
        QTest::newRow("lime") << 'g';
        QTest::newRow("red") << 'r';
    }
    void clickOnAnsweredDotIsIgnored()
    {
        // Catches a second error counted for a dot the player already has.
        QFETCH(char, colour);
        Table t;
        t.open();
        t.start(0);
        const int done = t.asked();
        colour == 'g' ? t.answer() : t.wrong();
        QCOMPARE(t.board.dots()[done - 1], QLatin1Char(colour));
        const QString before = t.look();
        const int rang = t.game.rang;
        t.board.operations.clear();
        t.click(done);
        QCOMPARE(t.look(), before);
        QCOMPARE(t.game.rang, rang);
        QVERIFY(t.board.operations.isEmpty());
    }

    void wholeGameAnsweredCorrectly()
    {
        // Catches a game won by 53 right answers that does not end as it should: a dot not
        // lime, a counter not written on the last rank, dots or "Je &passe" still enabled, a
        // question or box without the end's texts, or the attempt counted more than once.
        Table t;
        t.open();
        t.start(43200000);
        while (t.game.rang <= cityCount) {
            t.answer();
            checkGameInvariants(t);
        }
        QCOMPARE(t.game.rang, 54);
        QCOMPARE(t.board.dots(), FakeBoard::all('g'));
        QCOMPARE(t.board.enabledDots(), FakeBoard::all('0'));
        QCOMPARE(t.board.names(), FakeBoard::all('0'));
        QCOMPARE(t.board.textOf("nbrreussi"), u"53"_s);
        QCOMPARE(t.board.textOf("Nbrerreur"), u"0"_s);
        QCOMPARE(t.board.textOf("question"), u"Le jeu est terminé."_s);
        QCOMPARE(t.board.textOf("pays_a_voir"), u"Fin"_s);
        QVERIFY(!t.board.isEnabled("boutonPasse"));
        QVERIFY(!t.board.isEnabled("boutonVoir"));
        QCOMPARE(t.board.textOf("essai"), u"essai n°1"_s);
    }

    void wrongClickOnLastRankEndsTheGame()
    {
        // Catches a wrong click on the last rank that moves the rank on or does not end the
        // game: the rank stays 53 and the asked city is shown in red with its name.
        Table t;
        t.open();
        playTo(t, Moment::LostLast);
        const int last = t.game.ordre[53];
        QCOMPARE(t.game.rang, 53);
        QCOMPARE(t.board.dots()[last - 1], u'r');
        QCOMPARE(t.board.dots().count(u'r'), 1);
        QCOMPARE(t.board.dots().count(u'b'), 1); // the passed city
        QCOMPARE(t.board.names(), withCharAt(FakeBoard::all('0'), last, '1'));
        QCOMPARE(t.board.textOf("Nbrerreur"), u"1"_s);
        QCOMPARE(t.board.textOf("question"), u"Le jeu est terminé."_s);
        QCOMPARE(t.board.textOf("pays_a_voir"), u"Fin"_s);
        QCOMPARE(t.board.enabledDots(), FakeBoard::all('0'));
        QVERIFY(!t.board.isEnabled("boutonPasse"));
    }

    void lastRankWithNoOtherBlueDotWaitsForTheAnswer()
    {
        // Catches a click on a lime dot at the last rank taken for an error that ends the game:
        // with every other dot lime, it neither counts nor ends the game.
        Table t;
        t.open();
        t.start(0);
        while (t.game.rang < cityCount)
            t.answer();
        QCOMPARE(t.wrongBlueDot(), 0);
        const QString before = t.look();
        t.click(t.game.ordre[1]);
        QCOMPARE(t.look(), before);
        QCOMPARE(t.game.rang, 53);
        t.answer();
        QCOMPARE(t.game.rang, 54);
    }

    void doubleReleaseOnWrongDotIsJudgedAgainstTheNextCity_data()
    {
        QTest::addColumn<bool>("dotIsNextCity");
        QTest::newRow("second release wrong too") << false;
        QTest::newRow("second release answers the next city") << true;
    }
    void doubleReleaseOnWrongDotIsJudgedAgainstTheNextCity()
    {
        // Catches the second release of a double-click on a wrong dot dropped or judged against
        // the city already passed: it answers the next city, rightly or wrongly.
        QFETCH(bool, dotIsNextCity);
        Table t;
        t.open();
        t.start(0);
        t.answer();
        const int asked = t.asked();
        const int next = t.game.ordre[std::size_t(t.game.rang) + 1];
        int dot = next;
        if (!dotIsNextCity) {
            dot = t.wrongBlueDot();
            if (dot == next)
                dot = t.game.ordre[std::size_t(t.game.rang) + 2];
        }
        t.click(dot);
        t.click(dot);
        QCOMPARE(t.board.dots()[asked - 1], u'r');
        if (dotIsNextCity) {
            QCOMPARE(t.board.dots()[dot - 1], u'g');
            QCOMPARE(t.game.nb_erreurs, 1);
            QCOMPARE(t.game.nb_reussis, 2);
        } else {
            QCOMPARE(t.board.dots()[next - 1], u'r');
            QCOMPARE(t.board.dots()[dot - 1], u'b');
            QCOMPARE(t.game.nb_erreurs, 2);
        }
        QCOMPARE(t.game.rang, 4);
        checkGameInvariants(t);
    }

    void doubleReleaseOnAskedDotAnswersOnce()
    {
        // Catches the second release on the dot just answered counted again: it falls on a lime
        // dot and is ignored.
        Table t;
        t.open();
        t.start(0);
        const int asked = t.asked();
        t.click(asked);
        t.click(asked);
        QCOMPARE(t.game.rang, 2);
        QCOMPARE(t.game.nb_reussis, 1);
        QCOMPARE(t.game.nb_erreurs, 0);
    }

    void passAtFirstRankWritesAttemptWithABlank()
    {
        // Catches the pass writing the attempt as the answers do: it writes "essai n° 1", with a
        // blank the answers do not write.
        Table t;
        t.open();
        t.start(0);
        t.game.boutonPasseClick();
        QCOMPARE(t.board.textOf("essai"), u"essai n° 1"_s);
        QVERIFY(!t.board.isEnabled("boutonVoir"));
        QVERIFY(t.board.isEnabled("boutonPasse"));
        QCOMPARE(t.game.rang, 2);
        QCOMPARE(t.board.textOf("question"), u"Où est Amiens ?"_s);
        QCOMPARE(t.board.dots(), FakeBoard::all('b'));
        QCOMPARE(t.board.textOf("Nbrerreur"), u"0"_s);
        QCOMPARE(t.board.textOf("nbrreussi"), u"0"_s);
    }

    void attemptNumberAcrossGames()
    {
        // Catches an attempt count that grows more than once a game, does not grow whichever
        // way the game starts, or is not started again by an activation, and a label written
        // before the next move writes it.
        Table t;
        t.open();
        t.start(0);
        t.answer();
        QCOMPARE(t.board.textOf("essai"), u"essai n°1"_s);
        t.answer(); // rank 2: not counted again
        QCOMPARE(t.game.nb_essais, 1);
        t.start(1);
        t.game.boutonPasseClick();
        QCOMPARE(t.board.textOf("essai"), u"essai n° 2"_s);
        t.start(2);
        t.wrong();
        QCOMPARE(t.board.textOf("essai"), u"essai n°3"_s);
        t.game.FormActivate();
        QCOMPARE(t.board.textOf("essai"), u"essai n°3"_s);
        t.start(3);
        t.game.boutonVoirClick(); // a reveal does not count an attempt
        QCOMPARE(t.game.nb_essais, 0);
        t.start(4);
        t.answer();
        QCOMPARE(t.board.textOf("essai"), u"essai n°1"_s);
    }

    void passingToTheEnd()
    {
        // Catches passes that do not end the game, or count, or paint: 52 passes then one more
        // give "Fin", both buttons and all dots disabled, no dot changed and nothing counted.
        Table t;
        t.open();
        t.start(0);
        for (int i = 0; i < cityCount - 1; ++i)
            t.game.boutonPasseClick();
        QCOMPARE(t.game.rang, 53);
        QVERIFY(t.board.isEnabled("boutonPasse"));
        QCOMPARE(t.board.textOf("question"), u"Où est "_s + t.question(t.game.ordre[53]));
        t.game.boutonPasseClick();
        QCOMPARE(t.game.rang, 53);
        QCOMPARE(t.board.textOf("pays_a_voir"), u"Fin"_s);
        QCOMPARE(t.board.textOf("question"), u"Le jeu est terminé."_s);
        QVERIFY(!t.board.isEnabled("boutonPasse"));
        QVERIFY(!t.board.isEnabled("boutonVoir"));
        QCOMPARE(t.board.enabledDots(), FakeBoard::all('0'));
        QCOMPARE(t.board.dots(), FakeBoard::all('b'));
        QCOMPARE(t.board.textOf("Nbrerreur"), u"0"_s);
        QCOMPARE(t.board.textOf("nbrreussi"), u"0"_s);
    }

    void revealShowsTheAskedCityAndNamesTheNext()
    {
        // Catches a reveal that leaves dots clickable, the question or hint shown, or the yellow
        // box naming another city than the one the next reveal will show.
        Table t;
        t.open();
        t.start(0);
        t.game.boutonVoirClick();
        QCOMPARE(t.board.enabledDots(), FakeBoard::all('0'));
        QCOMPARE(t.board.dots(), withCharAt(FakeBoard::all('b'), 1, 'r'));
        QCOMPARE(t.board.names(), withCharAt(FakeBoard::all('0'), 1, '1'));
        QVERIFY(!t.board.isVisible("question"));
        QVERIFY(!t.board.isVisible("Label1"));
        QVERIFY(t.board.isVisible("pays_a_voir"));
        QCOMPARE(t.board.textOf("pays_a_voir"), u"Amiens ?"_s);
        QCOMPARE(t.board.textOf("question"), u"Où est Amiens ?"_s);
        QCOMPARE(t.board.textOf("Nbrerreur"), u"1"_s);
        QCOMPARE(t.game.rang, 2);
        QVERIFY(t.board.isEnabled("boutonVoir"));
        QVERIFY(t.board.isEnabled("boutonPasse"));
        QCOMPARE(t.board.textOf("essai"), u"essai n°"_s);
    }

    void revealingAllCities()
    {
        // Catches a reveal walk that does not reach its end: every dot red and named, 53 errors,
        // the yellow box hidden, both buttons disabled, no attempt counted, and a restart that
        // does not clear it all.
        Table t;
        t.open();
        t.start(0);
        for (int i = 0; i < cityCount; ++i) {
            t.game.boutonVoirClick();
            checkGameInvariants(t);
        }
        QCOMPARE(t.game.rang, 54);
        QCOMPARE(t.board.dots(), FakeBoard::all('r'));
        QCOMPARE(t.board.names(), FakeBoard::all('1'));
        QCOMPARE(t.board.textOf("Nbrerreur"), u"53"_s);
        QVERIFY(!t.board.isVisible("pays_a_voir"));
        QCOMPARE(t.board.textOf("question"), u"Fin"_s);
        QVERIFY(!t.board.isVisible("question"));
        QVERIFY(!t.board.isEnabled("boutonPasse"));
        QVERIFY(!t.board.isEnabled("boutonVoir"));
        QCOMPARE(t.game.nb_essais, 0);
        t.start(9);
        QCOMPARE(t.board.dots(), FakeBoard::all('b'));
        QVERIFY(t.board.isVisible("pays_a_voir"));
        QVERIFY(t.board.isVisible("question"));
    }

    void revealThenPassToTheEnd()
    {
        // Catches a pass during the walk that shows the skipped city or counts an attempt.
        Table t;
        t.open();
        t.start(0);
        t.game.boutonVoirClick();
        while (t.board.isEnabled("boutonPasse"))
            t.game.boutonPasseClick();
        QCOMPARE(t.board.dots(), withCharAt(FakeBoard::all('b'), 1, 'r'));
        QCOMPARE(t.board.names(), withCharAt(FakeBoard::all('0'), 1, '1'));
        QCOMPARE(t.board.textOf("pays_a_voir"), u"Fin"_s);
        QVERIFY(t.board.isVisible("pays_a_voir"));
        QCOMPARE(t.game.rang, 53);
        QCOMPARE(t.board.textOf("essai"), u"essai n°"_s); // passes after a reveal count no attempt
    }

    void revealIsOfferedOnlyUntilTheFirstMove_data()
    {
        QTest::addColumn<int>("move"); // 0 answer, 1 wrong click, 2 pass
        QTest::newRow("answer") << 0;
        QTest::newRow("wrong click") << 1;
        QTest::newRow("pass") << 2;
    }
    void revealIsOfferedOnlyUntilTheFirstMove()
    {
        // Catches "&Voir" offered again after the first answer, error or pass of a game, or not
        // offered again by the next start.
        QFETCH(int, move);
        Table t;
        t.open();
        t.start(0);
        QVERIFY(t.board.isEnabled("boutonVoir"));
        for (int i = 0; i < 10; ++i) {
            if (move == 0)
                t.answer();
            else if (move == 1)
                t.wrong();
            else
                t.game.boutonPasseClick();
            QVERIFY(!t.board.isEnabled("boutonVoir"));
        }
        t.start(1);
        QVERIFY(t.board.isEnabled("boutonVoir"));
    }

    void cleanup()
    {
        // After every test: the rules touched only controls the window has, each as what it is.
        const QStringList faults = FakeBoard::faults();
        FakeBoard::faults().clear();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(GameTest)
#include "tst_game.moc"
