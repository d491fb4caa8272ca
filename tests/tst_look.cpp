// The look of the buttons, measured on grabs of both windows: every button's text reads on its
// face, the button with the keyboard focus shows a frame that stands out, and what a desktop
// theme gives to classes of widgets (palettes and fonts for buttons, labels, menus) changes
// nothing. The same look under a dark desktop theme is checked by tst_theme.
#include "contrast.h"
#include "ormalistyle.h"
#include "windowfixture.h"

#include <QMenu>
#include <QStyleOption>

#include <functional>

namespace {

QColor at(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

QImage grabOf(QWidget *window)
{
    QCoreApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The window that holds the named button in the fixture: the About window for "Retour", the
// main window for the others, with a game started so that all five main buttons are enabled.
QPushButton *buttonOf(WindowFixture &f, const QString &name)
{
    if (name == QLatin1String("Retour")) {
        f.about->showAbout();
        if (!QTest::qWaitForWindowActive(f.about.get()))
            return nullptr;
        return f.about->findChild<QPushButton *>(QStringLiteral("Button1"));
    }
    f.start();
    return f.button(name);
}

} // namespace

class tst_Look : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void buttonTextReadsOnItsFace_data();
    void buttonTextReadsOnItsFace();
    void focusFrameStandsOut_data();
    void focusFrameStandsOut();
    void repaintsOfAButtonKeepItsPaletteKey();

    // Last: the palettes and fonts it gives to classes of widgets stay for the whole run.
    void classPalettesAndFontsOfADesktopThemeChangeNothing();
};

void tst_Look::initTestCase()
{
    ormali::prepareApplication();
}

static void buttonRows()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"re_commencer", "boutonPasse", "boutonVoir", "BitBtn1", "Button1"})
        QTest::newRow(name) << QString::fromLatin1(name);
    QTest::newRow("Retour (About window)") << QStringLiteral("Retour");
}

void tst_Look::buttonTextReadsOnItsFace_data()
{
    buttonRows();
}

// Catches a button text drawn in a colour that does not read on the button's face (the yellow
// of "Je &passe" on the light grey face measured 1.03:1): the text's ink against the face
// beside it, row by row inside the focus frame, reaches 4.5:1.
void tst_Look::buttonTextReadsOnItsFace()
{
    QFETCH(QString, name);
    WindowFixture f;
    QVERIFY(f.ready());
    QPushButton *button = buttonOf(f, name);
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    const QImage image = grabOf(button->window());
    const QRect inside = button->geometry().adjusted(4, 4, -4, -4);

    double best = 1;
    QColor ink, face;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        // The face is shaded from top to bottom: its colour at the row's left end, before the
        // text (and the icon of "&Fermer") begins.
        const QColor rowFace = at(image, inside.left(), y);
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const double r = contrast::ratio(at(image, x, y), rowFace);
            if (r > best) {
                best = r;
                ink = at(image, x, y);
                face = rowFace;
            }
        }
    }
    qInfo("%s: text %s on face %s, %.2f:1", qPrintable(button->text()), qPrintable(ink.name()),
          qPrintable(face.name()), best);
    QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("text contrast %1:1").arg(best, 0, 'f', 2)));
}

void tst_Look::focusFrameStandsOut_data()
{
    buttonRows();
}

// Catches a focus that is hard to see (Fusion's own focus outline measured 2.3:1 against the
// unfocused outline, and was lighter): on each of the four sides of the focused button, a band
// at least two pixels wide changes by 3:1 or more from the unfocused button, and stands out at
// 3:1 or more from the pixels on either side of it.
void tst_Look::focusFrameStandsOut()
{
    QFETCH(QString, name);
    WindowFixture f;
    QVERIFY(f.ready());
    QPushButton *button = buttonOf(f, name);
    QVERIFY(button);
    QWidget *window = button->window();

    button->clearFocus();
    QVERIFY(!button->hasFocus());
    const QImage unfocused = grabOf(window);
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    const QImage focused = grabOf(window);

    const QRect box = button->geometry();
    struct Side
    {
        const char *name;
        int lines;                                // lines from the edge to the middle
        std::function<QPoint(int line, int i)> p; // i runs over the middle half of the side
        int length;
    };
    const int w = box.width(), h = box.height();
    const QPoint o = box.topLeft();
    const Side sides[] = {
        {"top", h / 2, [&](int l, int i) { return o + QPoint(w / 4 + i, l); }, w / 2},
        {"bottom", h / 2, [&](int l, int i) { return o + QPoint(w / 4 + i, h - 1 - l); }, w / 2},
        {"left", w / 2, [&](int l, int i) { return o + QPoint(l, h / 4 + i); }, h / 2},
        {"right", w / 2, [&](int l, int i) { return o + QPoint(w - 1 - l, h / 4 + i); }, h / 2},
    };
    double worstChange = 100, worstSurroundings = 100;
    for (const Side &side : sides) {
        // The band: the first run of lines, from the edge inward, whose every pixel changed.
        auto changed = [&](int line) {
            for (int i = 0; i < side.length; ++i) {
                const QPoint p = side.p(line, i);
                if (contrast::ratio(at(focused, p.x(), p.y()), at(unfocused, p.x(), p.y())) < 3)
                    return false;
            }
            return true;
        };
        int first = 0;
        while (first < side.lines && !changed(first))
            ++first;
        int last = first;
        while (last + 1 < side.lines && changed(last + 1))
            ++last;
        QVERIFY2(first < side.lines && last - first + 1 >= 2,
                 qPrintable(QStringLiteral("no band two pixels wide changes by 3:1 on the %1 side")
                                .arg(QLatin1String(side.name))));
        for (int i = 0; i < side.length; ++i) {
            for (int line = first; line <= last; ++line) {
                const QPoint p = side.p(line, i);
                worstChange = std::min(worstChange, contrast::ratio(at(focused, p.x(), p.y()),
                                                                    at(unfocused, p.x(), p.y())));
            }
            // The pixels on either side of the band: outward (the button's outline, or what
            // lies around the button) and inward (the face).
            const QPoint outer = side.p(first, i), beyond = side.p(first - 1, i);
            const QPoint inner = side.p(last, i), within = side.p(last + 1, i);
            worstSurroundings = std::min({worstSurroundings,
                                          contrast::ratio(at(focused, outer.x(), outer.y()),
                                                          at(focused, beyond.x(), beyond.y())),
                                          contrast::ratio(at(focused, inner.x(), inner.y()),
                                                          at(focused, within.x(), within.y()))});
        }
    }
    qInfo("%s: focus frame against the unfocused button %.2f:1, against its surroundings %.2f:1",
          qPrintable(button->text()), worstChange, worstSurroundings);
    QVERIFY2(worstSurroundings >= 3,
             qPrintable(QStringLiteral("the frame stands out from its surroundings at %1:1")
                            .arg(worstSurroundings, 0, 'f', 2)));
}

// Catches a palette made afresh at every paint of a button whose text colour gives way: Fusion
// keeps a button's bevel in Qt's pixmap cache under a key that holds the palette's own key, and
// Qt 6.4 never frees a key its cache has held, so every paint of "Je &passe" added one.
void tst_Look::repaintsOfAButtonKeepItsPaletteKey()
{
    // Records the palette keys that reach the bevel of the button it draws.
    class KeySpy : public OrmaliStyle
    {
    public:
        mutable QSet<qint64> keys;
        void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const override
        {
            if (element == PE_PanelButtonCommand)
                keys.insert(option->palette.cacheKey());
            OrmaliStyle::drawPrimitive(element, option, painter, widget);
        }
    };
    WindowFixture f;
    QVERIFY(f.ready());
    f.start();
    QPushButton *pass = f.button(QStringLiteral("boutonPasse"));
    QVERIFY(pass->isEnabled());
    KeySpy spy;
    pass->setStyle(&spy);
    for (int i = 0; i < 20; ++i)
        pass->grab();
    pass->setStyle(nullptr);
    QCOMPARE(spy.keys.size(), 1);
}

// Catches a window that takes its colours or fonts from what the desktop's platform theme gives
// to a class of widgets (Qt's themes may set a palette and a font for buttons, labels and menus
// that differ from the application's): with such palettes and fonts set, both windows and the
// context menu look exactly as without them.
void tst_Look::classPalettesAndFontsOfADesktopThemeChangeNothing()
{
    auto grabAll = [](WindowFixture &f) {
        QList<QImage> images;
        images << grabOf(f.form.get());
        f.start();
        f.key(Qt::Key_Tab);
        images << grabOf(f.form.get());
        f.key(Qt::Key_Menu);
        if (QWidget *menu = QApplication::activePopupWidget()) {
            images << grabOf(menu);
            menu->close();
        }
        f.about->showAbout();
        if (QTest::qWaitForWindowActive(f.about.get()))
            images << grabOf(f.about.get());
        return images;
    };
    QList<QImage> plain;
    {
        WindowFixture f;
        QVERIFY(f.ready());
        plain = grabAll(f);
    }
    QCOMPARE(plain.size(), 4);

    QPalette dark(QColor(40, 40, 40), QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::green);
    dark.setColor(QPalette::Highlight, Qt::magenta);
    QFont odd(QStringLiteral("DejaVu Serif"));
    odd.setPixelSize(15);
    odd.setItalic(true);
    for (const char *cls : {"QWidget", "QAbstractButton", "QPushButton", "QLabel", "QMenu"}) {
        QApplication::setPalette(dark, cls);
        QApplication::setFont(odd, cls);
    }

    WindowFixture f;
    QVERIFY(f.ready());
    const QList<QImage> themed = grabAll(f);
    QCOMPARE(themed.size(), plain.size());
    const char *what[] = {"main window", "main window in a game", "context menu", "About window"};
    for (int i = 0; i < plain.size(); ++i) {
        QCOMPARE(themed[i].size(), plain[i].size());
        qsizetype differ = 0;
        for (int y = 0; y < plain[i].height(); ++y)
            for (int x = 0; x < plain[i].width(); ++x)
                differ += plain[i].pixel(x, y) != themed[i].pixel(x, y);
        QVERIFY2(
            differ == 0,
            qPrintable(
                QStringLiteral("%1: %2 pixels differ").arg(QLatin1String(what[i])).arg(differ)));
    }
}

QTEST_MAIN(tst_Look)
#include "tst_look.moc"
