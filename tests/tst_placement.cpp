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

QTEST_GUILESS_MAIN(TestPlacement)

#include "tst_placement.moc"
