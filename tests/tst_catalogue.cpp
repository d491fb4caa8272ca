// The city catalogue, the names of the city controls, the random generator and its seed.
#include "catalogue.h"
#include "qtext.h"
#include "random.h"

#include <QTest>

#include <chrono>
#include <set>
#include <time.h>

using namespace ormali;
using namespace Qt::StringLiterals;

namespace {

// Strips the accents that occur in the catalogue, for checking the alphabetical numbering.
QString sortKey(std::string_view name)
{
    QString s = toQString(name);
    s.replace(u'î', u'i').replace(u'é', u'e').replace(u'ç', u'c');
    return s;
}

// One row of the catalogue as one line, so that a failure shows the whole row and the field
// that differs.
QString describe(const QString &name, const QString &question, QPoint dot, QPoint label, int width)
{
    return QStringLiteral("%1 | %2 | dot %3, %4 | label %5, %6 | width %7")
        .arg(name, question)
        .arg(dot.x())
        .arg(dot.y())
        .arg(label.x())
        .arg(label.y())
        .arg(width);
}

// Sets the time zone (TZ) for as long as it lives, then puts back the one before, or its absence.
// tzset() makes the C library read TZ again each time.
class TimeZone
{
public:
    explicit TimeZone(const char *zone)
        : m_wasSet(qEnvironmentVariableIsSet("TZ")), m_before(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone()
    {
        if (m_wasSet)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    bool m_wasSet;
    QByteArray m_before;
};

// Zones far from UTC on both sides, one a quarter of an hour off the hour, and Paris with its
// summer time. POSIX TZ strings need no time-zone data: "<+14>-14" is 14 hours ahead of UTC.
constexpr const char *farZones[] = {"<+14>-14", "<-11>11", "<+0545>-5:45",
                                    "CET-1CEST,M3.5.0,M10.5.0/3"};

using Instant = std::chrono::system_clock::time_point;

Instant utc(std::chrono::year_month_day date, int h, int min, int s, int ms)
{
    using namespace std::chrono;
    return sys_days{date} + hours{h} + minutes{min} + seconds{s} + milliseconds{ms};
}

} // namespace

Q_DECLARE_METATYPE(Instant)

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
            QCOMPARE(toQString(c.question), toQString(c.name) + u" ?"_s);
        }
    }

    void citiesAreNumberedAlphabeticallyWithLeMansAndAngersLast()
    {
        // Catches two rows swapped: the numbers are part of the control names.
        for (int k = 2; k <= 51; ++k)
            QVERIFY2(sortKey(city(k - 1).name) < sortKey(city(k).name),
                     qPrintable(sortKey(city(k).name)));
        QCOMPARE(toQString(city(52).name), u"Le Mans"_s);
        QCOMPARE(toQString(city(53).name), u"Angers"_s);
    }

    void catalogueMatchesTheGoldenTable_data()
    {
        // The 53 cities typed from the quiz's own table, apart from the catalogue: number, name
        // label text, question text, dot (left, top), name label (left, top) and label width.
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("row");
        const auto row = [](int k, const char *name, const char *question, QPoint dot, QPoint label,
                            int width) {
            QTest::addRow("%d %s", k, name)
                << k
                << describe(QString::fromUtf8(name), QString::fromUtf8(question), dot, label,
                            width);
        };
        row(1, "Ajaccio", "Ajaccio ?", {572, 509}, {534, 511}, 35);
        row(2, "Amiens", "Amiens ?", {291, 67}, {280, 81}, 34);
        row(3, "Arras", "Arras ?", {311, 48}, {321, 59}, 24);
        row(4, "Avignon", "Avignon ?", {423, 435}, {428, 425}, 39);
        row(5, "Bastia", "Bastia ?", {600, 467}, {568, 466}, 29);
        row(6, "Bayonne", "Bayonne ?", {140, 474}, {132, 462}, 42);
        row(7, "Besançon", "Besançon ?", {452, 224}, {438, 213}, 48);
        row(8, "Bordeaux", "Bordeaux ?", {178, 390}, {159, 405}, 45);
        row(9, "Bourges", "Bourges ?", {310, 252}, {292, 241}, 39);
        row(10, "Brest", "Brest ?", {16, 160}, {26, 161}, 24);
        row(11, "Caen", "Caen ?", {193, 122}, {189, 136}, 25);
        row(12, "Calais", "Calais ?", {280, 9}, {251, 10}, 28);
        row(13, "Chambéry", "Chambéry ?", {458, 328}, {442, 319}, 47);
        row(14, "Cherbourg", "Cherbourg ?", {142, 91}, {127, 106}, 49);
        row(15, "Clermont-Ferrand", "Clermont-Ferrand ?", {345, 324}, {296, 312}, 80);
        row(16, "Dijon", "Dijon ?", {415, 222}, {390, 223}, 24);
        row(17, "Dunkerque", "Dunkerque ?", {299, 1}, {310, 1}, 53);
        row(18, "Grenoble", "Grenoble ?", {454, 353}, {450, 367}, 43);
        row(19, "La Rochelle", "La Rochelle ?", {160, 310}, {147, 299}, 57);
        row(20, "Le Havre", "Le Havre ?", {209, 99}, {185, 88}, 44);
        row(21, "Lens", "Lens ?", {312, 36}, {287, 33}, 23);
        row(22, "Lille", "Lille ?", {320, 27}, {329, 23}, 18);
        row(23, "Limoges", "Limoges ?", {262, 330}, {220, 331}, 39);
        row(24, "Lorient", "Lorient ?", {61, 204}, {50, 193}, 32);
        row(25, "Lyon", "Lyon ?", {412, 323}, {403, 312}, 23);
        row(26, "Marseille", "Marseille ?", {449, 472}, {423, 487}, 41);
        row(27, "Metz", "Metz ?", {454, 103}, {429, 104}, 23);
        row(28, "Monaco", "Monaco ?", {520, 439}, {532, 442}, 39);
        row(29, "Montpellier", "Montpellier ?", {378, 457}, {335, 449}, 51);
        row(30, "Mulhouse", "Mulhouse ?", {506, 180}, {517, 181}, 46);
        row(31, "Nancy", "Nancy ?", {459, 127}, {446, 141}, 31);
        row(32, "Nantes", "Nantes ?", {140, 243}, {139, 257}, 34);
        row(33, "Nice", "Nice ?", {513, 450}, {489, 451}, 22);
        row(34, "Nîmes", "Nîmes ?", {399, 445}, {377, 434}, 31);
        row(35, "Orléans", "Orléans ?", {280, 195}, {268, 185}, 36);
        row(36, "Paris", "Paris ?", {300, 141}, {292, 156}, 23);
        row(37, "Pau", "Pau ?", {194, 488}, {189, 502}, 19);
        row(38, "Perpignan", "Perpignan ?", {337, 522}, {288, 525}, 48);
        row(39, "Poitiers", "Poitiers ?", {215, 280}, {206, 270}, 34);
        row(40, "Reims", "Reims ?", {369, 107}, {359, 121}, 29);
        row(41, "Rennes", "Rennes ?", {136, 185}, {122, 172}, 37);
        row(42, "Rouen", "Rouen ?", {249, 106}, {260, 107}, 32);
        row(43, "Saint-Etienne", "Saint-Etienne ?", {395, 344}, {331, 354}, 63);
        row(44, "Saint-Nazaire", "Saint-Nazaire ?", {108, 237}, {78, 225}, 63);
        row(45, "Strasbourg", "Strasbourg ?", {514, 126}, {509, 140}, 51);
        row(46, "Toulon", "Toulon ?", {473, 477}, {484, 482}, 33);
        row(47, "Toulouse", "Toulouse ?", {271, 468}, {260, 457}, 44);
        row(48, "Tours", "Tours ?", {234, 226}, {245, 223}, 27);
        row(49, "Troyes", "Troyes ?", {373, 166}, {384, 169}, 32);
        row(50, "Valence", "Valence ?", {423, 374}, {410, 388}, 39);
        row(51, "Valenciennes", "Valenciennes ?", {336, 38}, {346, 42}, 64);
        row(52, "Le Mans", "Le Mans ?", {210, 194}, {189, 184}, 41);
        row(53, "Angers", "Angers ?", {179, 232}, {169, 221}, 33);
    }
    void catalogueMatchesTheGoldenTable()
    {
        // Catches a typo in any field of any row, named by its city: a dot or a label moved by
        // a digit, a misspelt name or question.
        QFETCH(int, k);
        QFETCH(QString, row);
        const City &c = city(k);
        const QString actual =
            describe(toQString(c.name), toQString(c.question), {c.dotLeft, c.dotTop},
                     {c.labelLeft, c.labelTop}, c.labelWidth);
        QCOMPARE(actual, row);
    }

    void everyControlLiesInsideTheWindow()
    {
        // Catches a coordinate typed with a digit too many or too few.
        const int nameHeight = 13; // a line of the names' text
        for (const City &c : cities()) {
            QVERIFY(c.dotLeft >= 0 && c.dotLeft + dotWidth <= 616);
            QVERIFY(c.dotTop >= 0 && c.dotTop + dotHeight <= 561);
            QVERIFY(c.labelLeft >= 0 && c.labelLeft + c.labelWidth <= 616);
            QVERIFY(c.labelTop >= 0 && c.labelTop + nameHeight <= 561);
        }
    }

    void controlNamesAndDotNumbers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::newRow("one digit") << u"sp7"_s << 7;
        QTest::newRow("two digits") << u"sp17"_s << 17;
        QTest::newRow("last") << u"sp53"_s << 53;
        QTest::newRow("upper case") << u"SP5"_s << 5;
        QTest::newRow("at most two digits") << u"sp123"_s << 12;
        QTest::newRow("no digits") << u"sp"_s << 0;
        QTest::newRow("not a number") << u"spx"_s << 0;
        QTest::newRow("too short") << u"s"_s << 0;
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
        // Catches a control name that reads back as another city (a two-digit number cut to
        // one) or names two: each of sp1..sp53 names exactly one city, and lp<k> goes with it.
        std::set<std::string> seen;
        for (int k = 1; k <= cityCount; ++k) {
            QCOMPARE(dotNumber(dotName(k)), k);
            QCOMPARE(QString::fromStdString(labelName(k)), u"lp"_s + QString::number(k));
            QVERIFY(seen.insert(dotName(k)).second);
        }
    }

    void generatorFollowsItsRule()
    {
        // Catches a change of the generator's step or draw: seed 0 moves to 1, then
        // 134775814, and each draw takes the high half of seed * n.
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

    void millisecondsOfDayCountFromMidnightUtc_data()
    {
        using namespace std::chrono;
        QTest::addColumn<Instant>("at");
        QTest::addColumn<uint>("milliseconds");
        QTest::newRow("midnight") << utc(2024y / March / 30, 0, 0, 0, 0) << 0u;
        QTest::newRow("one millisecond") << utc(2024y / March / 30, 0, 0, 0, 1) << 1u;
        QTest::newRow("one second") << utc(2024y / March / 30, 0, 0, 1, 0) << 1'000u;
        QTest::newRow("13:45:12.345") << utc(2024y / March / 30, 13, 45, 12, 345) << 49'512'345u;
        QTest::newRow("last millisecond of a year")
            << utc(2024y / December / 31, 23, 59, 59, 999) << 86'399'999u;
        QTest::newRow("first of the next") << utc(2025y / January / 1, 0, 0, 0, 0) << 0u;
        QTest::newRow("leap day, noon") << utc(2024y / February / 29, 12, 0, 0, 0) << 43'200'000u;
        QTest::newRow("night Europe's clocks go forward")
            << utc(2024y / March / 31, 1, 30, 0, 0) << 5'400'000u;
        QTest::newRow("before 1970") << utc(1969y / December / 31, 23, 0, 0, 250) << 82'800'250u;
    }
    void millisecondsOfDayCountFromMidnightUtc()
    {
        // Catches a seed in seconds instead of milliseconds (13:45:12.345 would give 49,512),
        // and one in local time: the answer is the same in every time zone.
        QFETCH(Instant, at);
        QFETCH(uint, milliseconds);
        QCOMPARE(millisecondsOfDay(at), milliseconds);
        for (const char *zone : farZones) {
            const TimeZone tz(zone);
            const std::uint32_t there = millisecondsOfDay(at);
            QVERIFY2(there == milliseconds, qPrintable(QStringLiteral("TZ=%1: %2 instead of %3")
                                                           .arg(QLatin1String(zone))
                                                           .arg(there)
                                                           .arg(milliseconds)));
        }
    }

    void theSeedIsTheTimeOfDayInUtcNow()
    {
        // Catches a seed taken from the local time or to the second: the seed a game takes
        // from the clock is the time of day in UTC now, to the millisecond, wherever the
        // player is; read the clock around it in a far zone.
        for (const char *zone : farZones) {
            const TimeZone tz(zone);
            const std::uint32_t before = millisecondsOfDay(std::chrono::system_clock::now());
            const std::uint32_t seed = millisecondsOfDay();
            const std::uint32_t after = millisecondsOfDay(std::chrono::system_clock::now());
            QVERIFY(seed < 86'400'000u);
            // Midnight may pass between the readings.
            const bool between =
                before <= after ? before <= seed && seed <= after : seed >= before || seed <= after;
            QVERIFY2(between, qPrintable(QStringLiteral("TZ=%1: %2 read between %3 and %4")
                                             .arg(QLatin1String(zone))
                                             .arg(seed)
                                             .arg(before)
                                             .arg(after)));
        }
    }
};

QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
