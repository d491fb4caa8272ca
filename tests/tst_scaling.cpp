// The main window at the display density that QT_SCALE_FACTOR sets (CTest runs this test at
// 1 and at 2): the map is drawn from the picture made for that density, every dot is drawn
// over its city's red marker at the scaled position, and a click at the centre of each dot
// answers for that dot.
#include "appearance.h"
#include "catalogue.h"
#include "controls.h"
#include "tform1.h"

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Cities whose dot has no marker beneath it on the map.
bool hasMarker(int k)
{
    return k != 3 && k != 21 && k != 51; // Arras, Lens, Valenciennes
}

QRgb rgb(const QImage &image, QPoint p)
{
    return image.pixel(p) & 0xffffff;
}

constexpr QRgb markerRed = 0xff0000;

} // namespace

class TestScaling : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TForm1> m_window;
    qreal m_ratio = 1.0;
    QImage m_grab;  // the window in device pixels, before the first game
    QImage m_map;   // the map picture made for m_ratio
    QImage m_map1x; // the picture made for one device pixel per logical pixel

    // A logical rectangle of the window in device pixels.
    QRect device(QRect logical) const
    {
        const int r = qRound(m_ratio);
        return QRect(logical.topLeft() * r, logical.size() * r);
    }

    // The map picture's pixel shown at device pixel p: the picture's first row lies above
    // the window, so its row y + 1 is the window's row y.
    QPoint onMap(QPoint p) const { return p + QPoint(0, qRound(m_ratio)); }

    CircleShape *dot(int k) const
    {
        return m_window->findChild<CircleShape *>(QString::fromStdString(ormali::dotName(k)));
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

    // The window in device pixels with only the map and `control` shown.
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
        QCOMPARE(m_ratio, factor.toDouble());
        QVERIFY2(m_ratio == std::floor(m_ratio), "the pixel checks need a whole ratio");

        m_grab = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(m_grab.size(), QSize(616, 561) * qRound(m_ratio));

        const QString assets = QStringLiteral(ORMALI_ASSETS);
        m_map1x = QImage(assets + QStringLiteral("/map.png")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(m_map1x.size(), QSize(616, 562));
        m_map = m_ratio > 1 ? QImage(assets + QStringLiteral("/map@2x.png"))
                                  .convertToFormat(QImage::Format_RGB32)
                            : m_map1x;
        QCOMPARE(m_map.size(), QSize(616, 562) * qRound(m_ratio));
    }

    // Catches a map drawn from the wrong picture (the 1x one blown up on a dense display),
    // scaled, or moved: wherever no control covers it, the window shows the picture made for
    // its density pixel for pixel.
    void mapIsDrawnFromThePictureForTheDensity()
    {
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

    void dotCoversItsMarker_data()
    {
        QTest::addColumn<int>("k");
        for (const ormali::City &city : ormali::cities())
            QTest::newRow(std::string(city.name).c_str()) << city.number;
    }

    // Catches a dot or a map drawn off its place at this density: with the dot alone over the
    // map, the map shows through its box around the circle, the circle is where the box puts
    // it, and the city's red marker lies centred under the circle, none of its red showing.
    void dotCoversItsMarker()
    {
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
        // The circle fills its square; a pixel at its edge may match the map by chance.
        QVERIFY(!differs.isEmpty());
        QVERIFY2(qAbs(differs.left() - drawn.left()) <= 1 &&
                     qAbs(differs.right() - drawn.right()) <= 1 &&
                     qAbs(differs.top() - drawn.top()) <= 1 &&
                     qAbs(differs.bottom() - drawn.bottom()) <= 1,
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

        if (!hasMarker(k))
            return;
        // The marker: the map's red within the circle (the red border line may cross a box).
        // It must be centred under the circle, and none of it may show inside the outline.
        const QPointF circleCentre = QRectF(drawn).center() - QPointF(0.5, 0.5);
        const qreal radius = drawn.width() / 2.0;
        const qreal inner = radius - m_ratio; // inside the 1-pixel outline
        qsizetype red = 0;
        QPointF sum;
        for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
            for (int x = drawn.left(); x <= drawn.right(); ++x) {
                const QPoint p(x, y);
                const qreal distance = std::hypot(x - circleCentre.x(), y - circleCentre.y());
                if (distance > radius || rgb(m_map, onMap(p)) != markerRed)
                    continue;
                ++red;
                sum += QPointF(p);
                QVERIFY2(distance > inner || rgb(alone, p) != markerRed,
                         qPrintable(QStringLiteral("marker red shows at (%1, %2)").arg(x).arg(y)));
            }
        }
        QVERIFY2(red > 0, "no marker under the dot");
        const QPointF markerCentre = sum / red;
        QVERIFY2(std::abs(markerCentre.x() - circleCentre.x()) <= 0.5 &&
                     std::abs(markerCentre.y() - circleCentre.y()) <= 0.5,
                 qPrintable(QStringLiteral("marker centred at (%1, %2), circle at (%3, %4)")
                                .arg(markerCentre.x())
                                .arg(markerCentre.y())
                                .arg(circleCentre.x())
                                .arg(circleCentre.y())));
    }

    // Catches clicks that the window's hit-testing places wrongly at this density: through a
    // whole game, a click at the centre of the asked city's dot answers for that city.
    void clickAtEachDotCentreAnswersForIt()
    {
        QWindow *window = m_window->windowHandle();
        auto *start = m_window->findChild<QPushButton *>(QStringLiteral("re_commencer"));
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
                                    .arg(QString::fromUtf8(ormali::city(k).name.data(),
                                                           ormali::city(k).name.size()))
                                    .arg(centre.x())
                                    .arg(centre.y())));
            QCOMPARE(dot(k)->fill(), QColor(0, 255, 0));
        }
        QCOMPARE(game.rang, ormali::cityCount + 1);
    }
};

QTEST_MAIN(TestScaling)
#include "tst_scaling.moc"
