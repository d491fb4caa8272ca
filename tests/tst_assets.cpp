// Checks the built-in pictures made by tools/mapgen.py: the map (at 1x and
// 2x), the program icons and the logo.  The map is the face of the quiz, so
// the places the player is asked about must be where the dots are.

#include "catalogue.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// Whether the map marks city k in red under its dot.
bool hasMarker(int k)
{
    return std::ranges::count(ormali::citiesWithoutMarker, k) == 0;
}

const QString assets = QStringLiteral(ASSETS_DIR);

// The colours the map may use.
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kSea = qRgb(127, 255, 255);
const QRgb kFrance = qRgb(99, 199, 165);
const QRgb kNeighbour = qRgb(208, 215, 208);
const QRgb kMountain = qRgb(255, 167, 79);
const QRgb kRiver = qRgb(0, 0, 255);
const QRgb kDarkGrey = qRgb(127, 127, 127);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

const QSet<QRgb> mapColours{kBlack, kSea,      kFrance, kNeighbour, kMountain,
                            kRiver, kDarkGrey, kRed,    kWhite};

QImage load(const QString &name)
{
    QImage image(assets + QLatin1Char('/') + name);
    if (image.isNull())
        qWarning("cannot read %s", qPrintable(name));
    return image;
}

QString colourName(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Every pixel of the 1x map at (x, y) is the block scale x scale at
// (scale*x, scale*y) of the map drawn at that scale.
bool blockIs(const QImage &map, int scale, int x, int y, QRgb colour)
{
    for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
            if (map.pixel(scale * x + dx, scale * y + dy) != colour)
                return false;
    return true;
}

} // namespace

class TestAssets : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void mapPalette_data();
    void mapPalette();
    void markers_data();
    void markers();
    void generatorPlacesTheCatalogueDots();
    void places_data();
    void places();
    void icons_data();
    void icons();
    void scalableIcon();
    void logo();
    void generatorRecreatesTheFiles();
};

void TestAssets::sizes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::newRow("map") << "map.png" << QSize(616, 562);
    QTest::newRow("map 2x") << "map@2x.png" << QSize(1232, 1124);
    QTest::newRow("logo") << "logo.png" << QSize(32, 32);
    for (int s : {16, 32, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QStringLiteral("icon %1").arg(s)))
            << QStringLiteral("icons/ormali-%1.png").arg(s) << QSize(s, s);
}

void TestAssets::sizes()
{
    // Catches a picture of another size than the window draws it at: the map would not
    // cover the window (or not match its dots), the 2x map not double it, an icon not fit its
    // size.
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QCOMPARE(load(file).size(), size);
}

void TestAssets::mapPalette_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("map") << "map.png";
    QTest::newRow("map 2x") << "map@2x.png";
}

void TestAssets::mapPalette()
{
    // Catches a map drawn with blended (antialiased) edges, transparency or a colour outside
    // the map's set, which would blur the markers into their neighbours: a palette picture of
    // at most 16 colours, all from the set, each used.
    QFETCH(QString, file);
    const QImage map = load(file);
    QVERIFY(!map.isNull());
    QCOMPARE(map.format(), QImage::Format_Indexed8);
    QVERIFY2(map.colorCount() <= 16, qPrintable(QString::number(map.colorCount())));
    QVERIFY(!map.hasAlphaChannel());
    for (QRgb c : map.colorTable())
        QVERIFY2(mapColours.contains(c | 0xff000000u), qPrintable(colourName(c)));

    QSet<QRgb> used;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            used.insert(map.pixel(x, y));
    for (QRgb c : used)
        QVERIFY2(mapColours.contains(c), qPrintable(colourName(c)));
    // All nine colours have their use.
    QCOMPARE(used.size(), mapColours.size());
}

void TestAssets::markers_data()
{
    // Dot boxes (left, top) in the window, from the catalogue; the picture is drawn from row -1,
    // so the circle's centre is picture pixel (left + 4, top + 9).
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("marked");
    for (const ormali::City &c : ormali::cities())
        QTest::newRow(std::string(c.name).c_str()) << c.dotLeft << c.dotTop << hasMarker(c.number);
}

void TestAssets::markers()
{
    // Catches a dot off its marker: a red marker lies under every dot's centre, on both maps;
    // the three cities without a marker have no red anywhere under their circle.
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(bool, marked);
    const int cx = left + 4, cy = top + 9;
    const int scales[] = {1, 2};
    for (int scale : scales) {
        const QImage map = load(scale == 1 ? "map.png" : "map@2x.png");
        QVERIFY(!map.isNull());
        if (marked) {
            // the centre and its eight neighbours
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    QVERIFY2(blockIs(map, scale, cx + dx, cy + dy, kRed),
                             qPrintable(QStringLiteral("scale %1, (%2,%3)")
                                            .arg(scale)
                                            .arg(cx + dx)
                                            .arg(cy + dy)));
        } else {
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    for (int k = 0; k < scale * scale; ++k)
                        QVERIFY2(map.pixel(scale * (cx + dx) + k % scale,
                                           scale * (cy + dy) + k / scale) != kRed,
                                 qPrintable(QStringLiteral("scale %1, (%2,%3)")
                                                .arg(scale)
                                                .arg(cx + dx)
                                                .arg(cy + dy)));
        }
    }
}

void TestAssets::generatorPlacesTheCatalogueDots()
{
    // Catches the generator's places drifting from the catalogue's: it draws the markers where
    // tools/data/cities.csv puts the dots, so a dot moved in one and not in the other would sit
    // off its marker once the map is made again. Which cities have a marker must agree too.
    QFile file(QStringLiteral(TOOLS_DIR "/data/cities.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int k = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // number, name, longitude, latitude, dot left, dot top, marker
        const QStringList field = line.split(u',');
        QCOMPARE(field.size(), 7);
        ++k;
        QVERIFY2(k <= ormali::cityCount, qPrintable(line));
        const ormali::City &c = ormali::city(k);
        const QString expected = QStringLiteral("%1,%2,%3,%4,%5")
                                     .arg(c.number)
                                     .arg(QString::fromUtf8(c.name))
                                     .arg(c.dotLeft)
                                     .arg(c.dotTop)
                                     .arg(hasMarker(c.number) ? 1 : 0);
        const QString row =
            QStringList{field[0], field[1], field[4], field[5], field[6]}.join(u',');
        QCOMPARE(row, expected);
    }
    QCOMPARE(k, ormali::cityCount);
}

void TestAssets::places_data()
{
    // Picture pixels of places whose colour cannot be in doubt.
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("sea off Brest") << QPoint(4, 180) << kSea;
    QTest::newRow("sea in the Bay of Biscay") << QPoint(78, 355) << kSea;
    QTest::newRow("sea in the Channel") << QPoint(151, 77) << kSea;
    QTest::newRow("sea in the Gulf of Lion") << QPoint(390, 504) << kSea;
    QTest::newRow("sea off Nice") << QPoint(512, 480) << kSea;
    QTest::newRow("France: Beauce") << QPoint(271, 182) << kFrance;
    QTest::newRow("France: Berry") << QPoint(298, 280) << kFrance;
    QTest::newRow("France: Champagne") << QPoint(391, 154) << kFrance;
    QTest::newRow("France: Poitou") << QPoint(207, 315) << kFrance;
    QTest::newRow("France: Brittany") << QPoint(100, 186) << kFrance;
    QTest::newRow("France: Gascony") << QPoint(234, 472) << kFrance;
    QTest::newRow("Corsica's mountains in the inset") << QPoint(590, 497) << kMountain;
    QTest::newRow("Spain: Navarre") << QPoint(140, 533) << kNeighbour;
    QTest::newRow("Spain: Aragon") << QPoint(215, 557) << kNeighbour;
    QTest::newRow("Switzerland: Bern") << QPoint(513, 241) << kNeighbour;
    QTest::newRow("Switzerland: Vaud") << QPoint(482, 269) << kNeighbour;
}

void TestAssets::places()
{
    // Catches a map that shows sea, France or a neighbour in the wrong place, or two maps that
    // disagree: at each place, a 5 x 5 square is all the expected colour on both.
    QFETCH(QPoint, at);
    QFETCH(QRgb, colour);
    const int scales[] = {1, 2};
    for (int scale : scales) {
        const QImage map = load(scale == 1 ? "map.png" : "map@2x.png");
        QVERIFY(!map.isNull());
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint p = at + QPoint(dx, dy);
                QVERIFY2(blockIs(map, scale, p.x(), p.y(), colour),
                         qPrintable(QStringLiteral("scale %1, (%2,%3) is %4")
                                        .arg(scale)
                                        .arg(p.x())
                                        .arg(p.y())
                                        .arg(colourName(map.pixel(scale * p.x(), scale * p.y())))));
            }
    }
}

void TestAssets::icons_data()
{
    QTest::addColumn<int>("size");
    for (int s : {16, 32, 48, 64, 128, 256})
        QTest::newRow(qPrintable(QString::number(s))) << s;
}

void TestAssets::icons()
{
    // Catches an icon that is blank, filled to its corners or without France's colours: an
    // outline of France in blue, white and red, with transparency around it.
    QFETCH(int, size);
    const QImage icon = load(QStringLiteral("icons/ormali-%1.png").arg(size))
                            .convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!icon.isNull());
    QVERIFY(icon.hasAlphaChannel());
    const int last = size - 1;
    for (QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        QCOMPARE(qAlpha(icon.pixel(corner)), 0);

    int opaque = 0, blue = 0, white = 0, red = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QRgb c = icon.pixel(x, y);
            if (qAlpha(c) < 255)
                continue;
            ++opaque;
            if (qBlue(c) > 128 && qRed(c) < 64)
                ++blue;
            else if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200)
                ++white;
            else if (qRed(c) > 200 && qGreen(c) < 100)
                ++red;
        }
    // The outline covers a good part of the square without filling it.
    QVERIFY2(opaque > size * size / 5 && opaque < size * size * 4 / 5,
             qPrintable(QString::number(opaque)));
    QVERIFY(blue > 0);
    QVERIFY(white > 0);
    QVERIFY(red > 0);
}

void TestAssets::scalableIcon()
{
    // Catches a scalable icon that desktops cannot read or scale: a well-formed SVG on a
    // 256 x 256 view box with the clip outline and the drawn outline.
    QFile file(assets + QStringLiteral("/icons/ormali.svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QStringLiteral("svg"));
    QCOMPARE(xml.attributes().value("viewBox"), QStringLiteral("0 0 256 256"));
    int paths = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QStringLiteral("path"))
            ++paths;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(paths, 2); // the clip outline and the drawn outline
}

void TestAssets::logo()
{
    // Catches a logo that is not the emblem the window shows: 32 x 32, at most 16 colours,
    // yellow on blue.
    const QImage logo = load("logo.png");
    QVERIFY(!logo.isNull());
    QVERIFY(logo.colorCount() > 0 && logo.colorCount() <= 16);
    int yellow = 0, blue = 0;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x) {
            const QRgb c = logo.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100)
                ++yellow;
            else if (qBlue(c) > 100 && qRed(c) < 100 && qGreen(c) < 100)
                ++blue;
        }
    QVERIFY2(yellow >= 100, qPrintable(QString::number(yellow)));
    QVERIFY2(blue >= 32 * 32 / 3, qPrintable(QString::number(blue)));
}

void TestAssets::generatorRecreatesTheFiles()
{
    // Catches committed pictures that the generator no longer makes: where its packages are
    // installed, running it again gives the committed files byte for byte.
    if (QStandardPaths::findExecutable("gmt").isEmpty() || !QFile::exists("/usr/bin/python3"))
        QSKIP("the map generator's packages (tools/install-map-deps.sh) are not installed");
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess gen;
    gen.setProcessChannelMode(QProcess::MergedChannels);
    gen.start("/usr/bin/python3", {QStringLiteral(TOOLS_DIR "/mapgen.py"), "--out", out.path()});
    QVERIFY(gen.waitForFinished(300000));
    QVERIFY2(gen.exitStatus() == QProcess::NormalExit && gen.exitCode() == 0,
             gen.readAll().constData());
    const QStringList files{"map.png",
                            "map@2x.png",
                            "logo.png",
                            "icons/ormali.svg",
                            "icons/ormali-16.png",
                            "icons/ormali-32.png",
                            "icons/ormali-48.png",
                            "icons/ormali-64.png",
                            "icons/ormali-128.png",
                            "icons/ormali-256.png"};
    for (const QString &name : files) {
        QFile made(out.filePath(name)), kept(assets + QLatin1Char('/') + name);
        QVERIFY2(made.open(QIODevice::ReadOnly), qPrintable(name));
        QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(name));
        QVERIFY2(made.readAll() == kept.readAll(), qPrintable(name + " differs"));
    }
}

QTEST_GUILESS_MAIN(TestAssets)
#include "tst_assets.moc"
