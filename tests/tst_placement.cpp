// The placement rule of the main window: (100, 5) where the window fits in the screen's usable
// area, else the least move that brings it inside, else the area's top-left corner on each axis
// where the area is too small. Positions and sizes in logical pixels; at a fractional ratio of
// device pixels per pixel, inside in device pixels too.
#include "placement.h"

#include <QtTest>

class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void placeInside_data();
    void placeInside();
    void insideInDevicePixels_data();
    void insideInDevicePixels();
};

void TestPlacement::placeInside_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("placed"); // of the 616 x 561 window that asks for (100, 5)
    QTest::addColumn<qreal>("ratio");   // device pixels per pixel; 1 where the row says none
    QTest::newRow("1024 x 768, all usable: stays")
        << QRect(0, 0, 1024, 768) << QPoint(100, 5) << 1.0;
    QTest::newRow("exactly the window's own rectangle")
        << QRect(100, 5, 616, 561) << QPoint(100, 5) << 1.0;
    QTest::newRow("a 32-pixel top panel: 27 down")
        << QRect(0, 32, 1024, 736) << QPoint(100, 32) << 1.0;
    QTest::newRow("a bottom panel that leaves room")
        << QRect(0, 0, 1024, 728) << QPoint(100, 5) << 1.0;
    QTest::newRow("a bottom panel that does not: up")
        << QRect(0, 0, 1024, 560) << QPoint(100, 0) << 1.0;
    QTest::newRow("a 150-pixel left panel: right")
        << QRect(150, 0, 874, 768) << QPoint(150, 5) << 1.0;
    QTest::newRow("a right edge at 700: left") << QRect(0, 0, 700, 768) << QPoint(84, 5) << 1.0;
    QTest::newRow("640 x 480: left, top at the top")
        << QRect(0, 0, 640, 480) << QPoint(24, 0) << 1.0;
    QTest::newRow("1366 x 768 at 1.5 (910 x 512): top at the top")
        << QRect(0, 0, 910, 512) << QPoint(100, 0) << 1.0;
    QTest::newRow("1366 x 768 at 1.5 under a panel")
        << QRect(0, 32, 910, 480) << QPoint(100, 32) << 1.0;
    QTest::newRow("smaller both ways: the top-left corner")
        << QRect(0, 20, 600, 400) << QPoint(0, 20) << 1.0;
    QTest::newRow("exactly as wide, not as high") << QRect(30, 0, 616, 500) << QPoint(30, 0) << 1.0;
    QTest::newRow("a screen to the right of the origin")
        << QRect(1024, 0, 1280, 1024) << QPoint(1024, 5) << 1.0;
    QTest::newRow("a screen above and left of the origin")
        << QRect(-1280, -200, 1280, 1024) << QPoint(-616, 5) << 1.0;
    // Qt rounds the usable area to logical pixels, and logical positions to device pixels: at a
    // fractional ratio the first row of the area may be a device row under the panel.
    QTest::newRow("at 1.809, a panel of 64 device rows (35.4 pixels): 36 down")
        << QRect(0, 35, 1061, 562) << QPoint(100, 36) << 1.809;
    QTest::newRow("at 1.5, a panel of 48 device rows (32 pixels): 32 down, as at 1")
        << QRect(0, 32, 910, 491) << QPoint(100, 32) << 1.5;
    QTest::newRow("at 1.809, a left panel of 100 device columns (55.3 pixels): 56 right")
        << QRect(55, 0, 606, 597) << QPoint(56, 5) << 1.809;
}

void TestPlacement::placeInside()
{
    // Catches a window left across the usable area's edge, moved more than needed, moved where
    // it fits, or placed with its top-left corner off a screen smaller than it.
    QFETCH(QRect, available);
    QFETCH(QPoint, placed);
    QFETCH(qreal, ratio);
    QCOMPARE(ormali::placeInside(available, QSize(616, 561), QPoint(100, 5), ratio), placed);
}

void TestPlacement::insideInDevicePixels_data()
{
    QTest::addColumn<qreal>("ratio");
    // Ratios a desktop gives (125 %, 150 %, 200 %) and those the program draws at where it
    // starts again drawn smaller (1366 x 768 at 144 dpi, 1920 x 1080 under panels).
    for (const qreal ratio : {1.25, 1.279, 1.5, 1.805, 1.809, 1.912, 1.919, 2.0})
        QTest::newRow(qPrintable(QString::number(ratio))) << ratio;
}

void TestPlacement::insideInDevicePixels()
{
    // Catches a window whose last device row or column lies past the usable area at a fractional
    // ratio: Qt puts the window's corner and its size each at the nearest device pixel, so its
    // end is the sum of the two rounded, not the rounded sum. For every usable area from the
    // window's own size in device pixels to 40 device pixels more, on each axis, as Qt reports it
    // in logical pixels (each rounded to the nearest), the window lies inside in device pixels.
    QFETCH(qreal, ratio);
    const QSize window(616, 561);
    const auto device = [ratio](int logical) { return qRound(logical * ratio); };
    const auto logical = [ratio](int devicePixels) { return qRound(devicePixels / ratio); };
    for (int extra = 0; extra <= 40; ++extra) {
        const int high = device(window.height()) + extra; // rows above a bottom panel
        const int wide = device(window.width()) + extra;  // columns left of a right panel
        const QPoint at = ormali::placeInside(QRect(0, 0, logical(wide), logical(high)), window,
                                              QPoint(100, 5), ratio);
        QVERIFY2(device(at.y()) + device(window.height()) <= high,
                 qPrintable(QStringLiteral("%1 device rows: the window ends at row %2")
                                .arg(high)
                                .arg(device(at.y()) + device(window.height()))));
        QVERIFY2(device(at.x()) + device(window.width()) <= wide,
                 qPrintable(QStringLiteral("%1 device columns: the window ends at column %2")
                                .arg(wide)
                                .arg(device(at.x()) + device(window.width()))));
        QVERIFY(at.x() >= 0 && at.y() >= 0);
    }
}

QTEST_GUILESS_MAIN(TestPlacement)

#include "tst_placement.moc"
