// The city catalogue, the names of the city controls and the random generator.
#include "catalogue.h"
#include "random.h"

#include <QTest>

#include <set>

using namespace ormali;

namespace {

QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Strips the accents that occur in the catalogue, for checking the alphabetical numbering.
QString sortKey(std::string_view name)
{
    QString s = qs(name);
    s.replace(u'î', u'i').replace(u'é', u'e').replace(u'ç', u'c');
    return s;
}

} // namespace

class CatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void everyCityHasItsNumberNameAndQuestion()
    {
        // Catches a row out of place, or a question text that is not the name and " ?".
        QCOMPARE(int(cities().size()), 53);
        for (int k = 1; k <= cityCount; ++k) {
            const City &c = city(k);
            QCOMPARE(c.number, k);
            QCOMPARE(qs(c.question), qs(c.name) + u" ?"_qs);
        }
    }

    void citiesAreNumberedAlphabeticallyWithLeMansAndAngersLast()
    {
        // Catches two rows swapped: the numbers are part of the control names.
        for (int k = 2; k <= 51; ++k)
            QVERIFY2(sortKey(city(k - 1).name) < sortKey(city(k).name), qPrintable(sortKey(city(k).name)));
        QCOMPARE(qs(city(52).name), u"Le Mans"_qs);
        QCOMPARE(qs(city(53).name), u"Angers"_qs);
    }

    void rowsKeepTheirPositions_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("place"); // dot left, top, label left, top, width
        QTest::newRow("first") << 1 << u"Ajaccio"_qs << QList<int>{572, 509, 534, 511, 35};
        QTest::newRow("cedilla") << 7 << u"Besançon"_qs << QList<int>{452, 224, 438, 213, 48};
        QTest::newRow("hyphen") << 15 << u"Clermont-Ferrand"_qs << QList<int>{345, 324, 296, 312, 80};
        QTest::newRow("top edge") << 17 << u"Dunkerque"_qs << QList<int>{299, 1, 310, 1, 53};
        QTest::newRow("circumflex") << 34 << u"Nîmes"_qs << QList<int>{399, 445, 377, 434, 31};
        QTest::newRow("no accent on E") << 43 << u"Saint-Etienne"_qs << QList<int>{395, 344, 331, 354, 63};
        QTest::newRow("widest") << 51 << u"Valenciennes"_qs << QList<int>{336, 38, 346, 42, 64};
        QTest::newRow("last") << 53 << u"Angers"_qs << QList<int>{179, 232, 169, 221, 33};
    }
    void rowsKeepTheirPositions()
    {
        // Catches a mistyped name or coordinate in rows that are easy to get wrong.
        QFETCH(int, k);
        QFETCH(QString, name);
        QFETCH(QList<int>, place);
        const City &c = city(k);
        QCOMPARE(qs(c.name), name);
        QCOMPARE((QList<int>{c.dotLeft, c.dotTop, c.labelLeft, c.labelTop, c.labelWidth}), place);
    }

    void everyControlLiesInsideTheWindow()
    {
        // Catches a coordinate typed with a digit too many or too few.
        for (const City &c : cities()) {
            QVERIFY(c.dotLeft >= 0 && c.dotLeft + dotWidth <= 616);
            QVERIFY(c.dotTop >= 0 && c.dotTop + dotHeight <= 561);
            QVERIFY(c.labelLeft >= 0 && c.labelLeft + c.labelWidth <= 616);
            QVERIFY(c.labelTop >= 0 && c.labelTop + nameLabelHeight <= 561);
        }
    }

    void controlNamesAndDotNumbers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::newRow("one digit") << u"sp7"_qs << 7;
        QTest::newRow("two digits") << u"sp17"_qs << 17;
        QTest::newRow("last") << u"sp53"_qs << 53;
        QTest::newRow("upper case") << u"SP5"_qs << 5;
        QTest::newRow("at most two digits") << u"sp123"_qs << 12;
        QTest::newRow("no digits") << u"sp"_qs << 0;
        QTest::newRow("not a number") << u"spx"_qs << 0;
        QTest::newRow("too short") << u"s"_qs << 0;
    }
    void controlNamesAndDotNumbers()
    {
        // Catches a parse that reads one digit only, or the prefix.
        QFETCH(QString, name);
        QFETCH(int, number);
        QCOMPARE(dotNumber(name.toStdString()), number);
    }

    void everyCityNameRoundTrips()
    {
        // Each of sp1..sp53 names exactly one city, and lp<k> goes with it.
        std::set<std::string> seen;
        for (int k = 1; k <= cityCount; ++k) {
            QCOMPARE(dotNumber(dotName(k)), k);
            QCOMPARE(QString::fromStdString(labelName(k)), u"lp"_qs + QString::number(k));
            QVERIFY(seen.insert(dotName(k)).second);
        }
    }

    void generatorFollowsItsRule()
    {
        // Pins the generator: seed 0 moves to 1, then 134775814, and each draw takes the
        // high half of seed * n.
        Random r;
        r.setSeed(0);
        QCOMPARE(r.draw(53), 0u); // seed 1: (1 * 53) >> 32
        QCOMPARE(r.seed(), 1u);
        QCOMPARE(r.draw(53), 1u); // seed 134775814
        QCOMPARE(r.seed(), 134775814u);
        r.setSeed(0xffffffffu);
        QCOMPARE(r.draw(53), 51u); // seed 4160191484
        QCOMPARE(r.seed(), 4160191484u);
    }

    void millisecondsOfDayStayWithinADay()
    {
        QVERIFY(millisecondsOfDay() < 86'400'000u);
    }
};

QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
