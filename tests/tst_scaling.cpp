// The main window at the display density that QT_SCALE_FACTOR sets (CTest runs this test at
// 1, 1.25, 1.5 and 2, and at 1.279 and 1.806, the ratios of two screens too small for the window
// at 150 % and 200 %, where the program is drawn smaller):
// every dot is drawn over its city's red marker at the scaled position, every city name's ink
// lies inside its label's box and apart from its neighbours', and a click at the centre of
// each dot answers for that dot. At whole ratios (1 and 2) the window is also compared pixel
// for pixel with the map picture made for that density.
#include "appearance.h"
#include "catalogue.h"
#include "controls.h"
#include "layout.h"
#include "probes.h"
#include "qtext.h"
#include "tform1.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

QRgb rgb(const QImage &image, QPoint p)
{
    return image.pixel(p) & 0xffffff;
}

// The markers' red, also where a fractional ratio blends it with its neighbours' colours;
// no other colour of the map comes near it.
bool isRed(QRgb c)
{
    return qRed(c) >= 192 && qGreen(c) <= 96 && qBlue(c) <= 96;
}

} // namespace

class TestScaling : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TForm1> m_window;
    qreal m_ratio = 1.0;
    bool m_whole = true; // a whole number of device pixels per logical pixel
    QImage m_grab;       // the window in device pixels, before the first game
    QImage m_bare;       // the map alone, without any control over it
    QImage m_map;        // at a whole ratio, the map picture made for it
    QImage m_map1x;      // the picture made for one device pixel per logical pixel
    QImage m_map2x;      // the picture made for two

    // A logical rectangle of the window in device pixels; m_whole.
    QRect device(QRect logical) const
    {
        const int r = qRound(m_ratio);
        return QRect(logical.topLeft() * r, logical.size() * r);
    }

    // The map picture's pixel shown at device pixel p: the picture's first row lies above
    // the window, so its row y + 1 is the window's row y; m_whole.
    QPoint onMap(QPoint p) const { return p + QPoint(0, qRound(m_ratio)); }

    CircleShape *dot(int k) const { return ormali::testing::dot(m_window.get(), k); }
    TextLabel *nameLabel(int k) const { return ormali::testing::nameLabel(m_window.get(), k); }

    static constexpr QRgb white = 0xffffffff;

    // A name label as it paints itself, at its place in the window, on white and without the
    // clipping of its box: the label paints a region well around its box, where nothing of what
    // it draws is cut off. A picture of the window's size in device pixels.
    QImage nameDrawnFree(TextLabel *label) const
    {
        QImage free(m_grab.size(), QImage::Format_RGB32);
        free.setDevicePixelRatio(m_ratio);
        free.fill(white);
        const QRect around = label->rect().adjusted(-8, -8, 8, 8);
        label->render(&free, label->pos() + around.topLeft(), QRegion(around),
                      QWidget::DrawChildren);
        free.setDevicePixelRatio(1);
        return free;
    }

    // The device pixels that a control's box touches, wholly or in part.
    QRect deviceBox(const QWidget *control) const
    {
        const QRectF box(QPointF(control->pos()) * m_ratio, QSizeF(control->size()) * m_ratio);
        return QRect(QPoint(int(std::floor(box.left())), int(std::floor(box.top()))),
                     QPoint(int(std::ceil(box.right())) - 1, int(std::ceil(box.bottom())) - 1));
    }

    // The bounding box of what is not white.
    static QRect inkOf(const QImage &image)
    {
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != white)
                    ink |= QRect(x, y, 1, 1);
        return ink;
    }

    // Device rectangles of the visible controls, leaving out the map.
    QList<QRect> controlRects() const
    {
        QList<QRect> rects;
        for (const QWidget *control : m_window->findChildren<QWidget *>()) {
            if (control->isWindow() || control->objectName() == QLatin1String("Europe") ||
                !control->isVisibleTo(m_window.get()))
                continue;
            rects.append(
                device(QRect(control->mapTo(m_window.get(), QPoint(0, 0)), control->size())));
        }
        return rects;
    }

    // The window in device pixels with only the map and `control` (if any) shown.
    QImage grabAlone(QWidget *control) const
    {
        QList<QWidget *> hidden;
        for (QWidget *other : m_window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (other != control && !other->isWindow() && other->isVisible() &&
                other->objectName() != QLatin1String("Europe")) {
                other->hide();
                hidden.append(other);
            }
        }
        const QImage image = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (QWidget *other : hidden)
            other->show();
        return image;
    }

    static void cityRows()
    {
        QTest::addColumn<int>("k");
        for (const ormali::City &city : ormali::cities())
            QTest::newRow(std::string(city.name).c_str()) << city.number;
    }

    // At a fractional ratio the map cannot be compared pixel for pixel: the picture is
    // resampled. The window's map must then be nearer the dense picture resampled to the
    // window's size than the 1x picture resampled the same way.
    void mapIsResampledFromTheDensePicture()
    {
        const QSize size = m_bare.size();
        const int shift = qRound(m_ratio); // the picture's first row lies above the window
        auto distance = [&](const QImage &picture) {
            const QImage resampled =
                picture.scaled(QSize(size.width(), qRound(562 * m_ratio)), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
            double sum = 0;
            for (int y = 0; y < size.height() && y + shift < resampled.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb a = rgb(m_bare, {x, y}), b = rgb(resampled, {x, y + shift});
                    sum += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) +
                           qAbs(qBlue(a) - qBlue(b));
                }
            }
            return sum / (double(size.width()) * size.height());
        };
        const double fromDense = distance(m_map2x), fromSingle = distance(m_map1x);
        qInfo("mean difference from the 2x picture resampled %.2f, from the 1x one %.2f", fromDense,
              fromSingle);
        QVERIFY2(fromDense < 0.8 * fromSingle, "the map looks resampled from the 1x picture");
    }

private slots:
    void initTestCase()
    {
        const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
        QVERIFY2(!factor.isEmpty(), "run with QT_SCALE_FACTOR set (CTest does)");

        ormali::prepareApplication();
        m_window = std::make_unique<TForm1>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

        // Catches a factor that does not reach the window (then nothing here would be scaled).
        m_ratio = m_window->devicePixelRatioF();
        QVERIFY2(qAbs(m_ratio - factor.toDouble()) < 1e-4, qPrintable(QString::number(m_ratio)));
        m_whole = m_ratio == std::floor(m_ratio);

        m_grab = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        m_bare = grabAlone(nullptr);

        const QString assets = QStringLiteral(ORMALI_ASSETS);
        m_map1x = QImage(assets + QStringLiteral("/map.png")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(m_map1x.size(), QSize(616, 562));
        m_map2x =
            QImage(assets + QStringLiteral("/map@2x.png")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(m_map2x.size(), QSize(616, 562) * 2);
        if (!m_whole)
            return;
        QCOMPARE(m_grab.size(), ormali::layout::windowSize * qRound(m_ratio));
        m_map = m_ratio > 1 ? m_map2x : m_map1x;
        QCOMPARE(m_map.size(), QSize(616, 562) * qRound(m_ratio));
    }

    // Catches a map drawn from the wrong picture (the 1x one blown up on a dense display),
    // scaled, or moved: at a whole ratio, wherever no control covers it, the window shows the
    // picture made for its density pixel for pixel.
    void mapIsDrawnFromThePictureForTheDensity()
    {
        if (!m_whole) {
            mapIsResampledFromTheDensePicture();
            return;
        }
        const int width = m_grab.width();
        std::vector<bool> covered(std::size_t(width) * m_grab.height());
        for (const QRect &r : controlRects()) {
            const QRect inside = r & m_grab.rect();
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    covered[std::size_t(y) * width + x] = true;
        }

        qsizetype shown = 0, wrong = 0, unlikeBlownUp = 0;
        const QImage blownUp =
            m_map1x.scaled(m_map.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int y = 0; y < m_grab.height(); ++y) {
            for (int x = 0; x < m_grab.width(); ++x) {
                if (covered[std::size_t(y) * width + x])
                    continue;
                ++shown;
                const QPoint p(x, y);
                if (rgb(m_grab, p) != rgb(m_map, onMap(p)))
                    ++wrong;
                if (rgb(m_grab, p) != rgb(blownUp, onMap(p)))
                    ++unlikeBlownUp;
            }
        }
        QVERIFY2(shown > m_grab.width() * m_grab.height() / 2, "most of the map is uncovered");
        QVERIFY2(wrong == 0,
                 qPrintable(QStringLiteral("%1 of %2 map pixels differ from the picture")
                                .arg(wrong)
                                .arg(shown)));
        if (m_ratio > 1) {
            // The detail of the dense picture: thin rivers, coasts and borders.
            QVERIFY2(unlikeBlownUp > shown / 100,
                     qPrintable(QStringLiteral("only %1 pixels unlike the 1x picture blown up")
                                    .arg(unlikeBlownUp)));
        }
    }

    void dotIsDrawnAtItsPlace_data() { cityRows(); }

    // Catches a dot or a map drawn off its place at this density: with the dot alone over the
    // map, the map picture shows through the dot's box around the circle, and the circle is
    // where the box puts it.
    void dotIsDrawnAtItsPlace()
    {
        if (!m_whole)
            QSKIP("compared pixel for pixel at whole ratios only");
        QFETCH(int, k);
        CircleShape *circle = dot(k);
        QVERIFY(circle);
        const QRect box = device(circle->geometry());
        const QRect drawn = device(CircleShape::circleRect.translated(circle->pos()));
        const QImage alone = grabAlone(circle);

        QRect differs; // bounding box of the pixels where the window is not the map
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QPoint p(x, y);
                if (rgb(alone, p) == rgb(m_map, onMap(p)))
                    continue;
                differs |= QRect(p, QSize(1, 1));
                QVERIFY2(drawn.contains(p),
                         qPrintable(QStringLiteral("(%1, %2) outside the circle is not the map")
                                        .arg(x)
                                        .arg(y)));
            }
        }
        // The circle touches the four sides of its square.
        QVERIFY2(differs == drawn,
                 qPrintable(QStringLiteral(
                                "circle drawn over (%1, %2) %3 x %4, expected %5 x %6 at (%7, %8)")
                                .arg(differs.left())
                                .arg(differs.top())
                                .arg(differs.width())
                                .arg(differs.height())
                                .arg(drawn.width())
                                .arg(drawn.height())
                                .arg(drawn.left())
                                .arg(drawn.top())));
    }

    void dotCoversItsMarker_data() { cityRows(); }

    // Catches a dot that misses its marker at this density: the dot is drawn centred where its
    // box puts it, the map's red under it is centred there too, and none of that red shows
    // inside the circle's outline.
    void dotCoversItsMarker()
    {
        QFETCH(int, k);
        CircleShape *circle = dot(k);
        QVERIFY(circle);
        const QImage alone = grabAlone(circle);

        // The circle's centre and radius in device pixels, centre measured between pixel
        // centres: the circle is 9 logical pixels across in rows 4 to 12 of its box.
        const QPointF centre =
            (QPointF(circle->pos()) + QPointF(4.5, 8.5)) * m_ratio - QPointF(0.5, 0.5);
        const qreal radius = 4.5 * m_ratio;
        const qreal inner = radius - m_ratio; // inside the 1-pixel outline
        qsizetype red = 0, changed = 0;
        QPointF redSum, changedSum;
        // Around the circle, one logical pixel wider, for a circle drawn off its place.
        const qreal around = radius + m_ratio;
        for (int y = int(centre.y() - around); y <= int(centre.y() + around) + 1; ++y) {
            for (int x = int(centre.x() - around); x <= int(centre.x() + around) + 1; ++x) {
                const QPoint p(x, y);
                const qreal distance = std::hypot(x - centre.x(), y - centre.y());
                if (distance > around || !m_bare.rect().contains(p))
                    continue;
                // Where the dot changes the picture: its fill and outline, and at a fractional
                // ratio the more opaque part of their smoothed edge.
                const QRgb a = rgb(alone, p), b = rgb(m_bare, p);
                if (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) +
                        qAbs(qBlue(a) - qBlue(b)) >
                    96) {
                    ++changed;
                    changedSum += QPointF(p);
                }
                if (distance > radius)
                    continue;
                QVERIFY2(distance > inner || !isRed(rgb(alone, p)),
                         qPrintable(QStringLiteral("marker red shows at (%1, %2)").arg(x).arg(y)));
                // The red border line may cross the box of a dot that has no marker.
                if (isRed(rgb(m_bare, p))) {
                    ++red;
                    redSum += QPointF(p);
                }
            }
        }
        // A map colour close to the dot's here and there moves the centre a little.
        QVERIFY(changed > 0);
        const QPointF dotCentre = changedSum / changed;
        QVERIFY2(
            std::abs(dotCentre.x() - centre.x()) <= 0.35 * m_ratio &&
                std::abs(dotCentre.y() - centre.y()) <= 0.35 * m_ratio,
            qPrintable(QStringLiteral("dot drawn around (%1, %2), its box's centre is (%3, %4)")
                           .arg(dotCentre.x())
                           .arg(dotCentre.y())
                           .arg(centre.x())
                           .arg(centre.y())));
        if (std::ranges::count(ormali::citiesWithoutMarker, k))
            return;
        QVERIFY2(red > 0, "no marker under the dot");
        const QPointF markerCentre = redSum / red;
        QVERIFY2(std::abs(markerCentre.x() - centre.x()) <= 0.5 &&
                     std::abs(markerCentre.y() - centre.y()) <= 0.5,
                 qPrintable(QStringLiteral("marker centred at (%1, %2), circle at (%3, %4)")
                                .arg(markerCentre.x())
                                .arg(markerCentre.y())
                                .arg(centre.x())
                                .arg(centre.y())));
    }

    void nameInkLiesInsideItsBox_data() { cityRows(); }

    // Catches a city name cut off by its box (the last column of "Bastia", the cedilla of
    // "Besançon", at this density every descender, at a density under 1 the letters' own
    // rounding): the name drawn where and as its label draws it, but without the box's
    // clipping, leaves no ink outside the device pixels the box touches; at a whole ratio,
    // inside the box it is what the label shows.
    void nameInkLiesInsideItsBox()
    {
        QFETCH(int, k);
        auto *label =
            m_window->findChild<TextLabel *>(QString::fromStdString(ormali::labelName(k)));
        QVERIFY(label);
        const QImage free = nameDrawnFree(label);
        const QRect box = deviceBox(label);
        const QRect ink = inkOf(free);
        QVERIFY2(!ink.isEmpty() && box.contains(ink),
                 qPrintable(QStringLiteral("ink over columns %1 to %2 and rows %3 to %4 of a box "
                                           "of %5 x %6 device pixels")
                                .arg(ink.left() - box.left())
                                .arg(ink.right() - box.left())
                                .arg(ink.top() - box.top())
                                .arg(ink.bottom() - box.top())
                                .arg(box.width())
                                .arg(box.height())));
        if (!m_whole)
            return;
        const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), box.size());
        QVERIFY2(shown == free.copy(box),
                 "the label shows something else than its text drawn without clipping");
    }

    // Catches names that run into each other at this density: where two name labels lie side
    // by side without covering each other, a device pixel at least parts their inks.
    void neighbouringNamesStayApart()
    {
        int pairs = 0;
        for (int a = 1; a <= ormali::cityCount; ++a) {
            for (int b = a + 1; b <= ormali::cityCount; ++b) {
                const QRect boxA = nameLabel(a)->geometry(), boxB = nameLabel(b)->geometry();
                // Overlapping labels are drawn one over the other: the upper one's white
                // covers what lies beneath. Only those within a pixel or two can touch.
                if (boxA.intersects(boxB) || !boxA.adjusted(-3, -3, 3, 3).intersects(boxB))
                    continue;
                ++pairs;
                const QImage inkA = nameDrawnFree(nameLabel(a)), inkB = nameDrawnFree(nameLabel(b));
                const QRect around = (inkOf(inkA).adjusted(-1, -1, 1, 1) & inkOf(inkB));
                for (int y = around.top(); y <= around.bottom(); ++y) {
                    for (int x = around.left(); x <= around.right(); ++x) {
                        if (inkB.pixel(x, y) == white)
                            continue;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                QVERIFY2(!inkA.rect().contains(x + dx, y + dy) ||
                                             inkA.pixel(x + dx, y + dy) == white,
                                         qPrintable(nameLabel(a)->text() + u" touches "_s +
                                                    nameLabel(b)->text()));
                    }
                }
            }
        }
        QVERIFY(pairs > 0); // Montpellier and Nîmes, one above the other
    }

    // Catches clicks that the window's hit-testing places wrongly at this density: through a
    // whole game, a click at the centre of the asked city's dot answers for that city.
    void clickAtEachDotCentreAnswersForIt()
    {
        QWindow *window = m_window->windowHandle();
        auto *start =
            ormali::testing::control<QPushButton>(m_window.get(), QStringLiteral("re_commencer"));
        QVERIFY(start);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          start->mapTo(m_window.get(), start->rect().center()));
        ormali::Game &game = m_window->game();
        QCOMPARE(game.rang, 1);

        for (int rank = 1; rank <= ormali::cityCount; ++rank) {
            const int k = game.ordre[rank];
            const QPoint centre = dot(k)->pos() + CircleShape::circleRect.center();
            QTest::mouseClick(window, Qt::LeftButton, {}, centre);
            QVERIFY2(game.nb_reussis == rank && game.nb_erreurs == 0,
                     qPrintable(QStringLiteral("a click at the centre of %1's dot, at (%2, %3), "
                                               "did not answer for it")
                                    .arg(ormali::toQString(ormali::city(k).name))
                                    .arg(centre.x())
                                    .arg(centre.y())));
            QCOMPARE(dot(k)->fill(), QColor(0, 255, 0));
        }
        QCOMPARE(game.rang, ormali::cityCount + 1);
    }
};

QTEST_MAIN(TestScaling)
#include "tst_scaling.moc"
