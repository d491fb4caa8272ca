// The main window, driven headless through its window handle: layout, drawing, mouse delivery,
// keyboard and focus, context menu, activation, and whole games played by clicking.
#include "fakeboard.h"
#include "probes.h"
#include "qtext.h"
#include "windowfixture.h"

#include <QAction>
#include <QFontDatabase>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>

using ormali::cityCount;
using namespace Qt::StringLiterals;

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void initialLayout_data();
    void initialLayout();
    void fixedControlsStackAsListed();
    void startState();
    void builtInFacesAreRegistered();
    void cityControlsFollowTheCatalogue();
    void fakeBoardOpensAsTheWindow();
    void labelsSizeThemselvesToTheirText_data();
    void labelsSizeThemselvesToTheirText();
    void dotsAreCirclesInRowsFourToTwelve();
    void yellowBoxIsDrawnOnYellow();

    void mouseDelivery_data();
    void mouseDelivery();
    void overlapsFollowTheStackingOrder_data();
    void overlapsFollowTheStackingOrder();
    void pressThatClosesTheMenuIsNoClick();
    void rightReleaseOpensMenuAfterTheDotHandler();
    void contextMenuPlaces_data();
    void contextMenuPlaces();
    void aideOpensTheHelpFile();
    void lettersWhileTheMenuIsOpenClickNoButton_data();
    void lettersWhileTheMenuIsOpenClickNoButton();
    void logoAndSiteLinkClickOnTheLeftButtonOnly_data();
    void logoAndSiteLinkClickOnTheLeftButtonOnly();

    void focusTraversal();
    void accelerators_data();
    void accelerators();
    void enterAndSpaceClickTheFocusedButton_data();
    void enterAndSpaceClickTheFocusedButton();
    void disablingTheFocusedButtonFocusesTheWindow();
    void f1OpensHelpOnlyWithoutModifiers_data();
    void f1OpensHelpOnlyWithoutModifiers();
    void heldKeysMarkedAsRepeats_data();
    void heldKeysMarkedAsRepeats();

    void activationFromTheProgramsOtherWindow();
    void activatingClickRunsFormActivateFirst();
    void menuAndClicksInTheActiveWindowDoNotActivate();

    void wholeGameByClicking();
    void revealWalkByClicking();
    void fermerClosesTheWindow();
};

void tst_MainWindow::initTestCase()
{
    ormali::prepareApplication();
}

// ---- Layout ---------------------------------------------------------------------------------

namespace {

// One fixed control as the player sees it when the window opens, written out here apart from
// the window's own layout table, so that a slip in that table shows as a difference.
struct ControlRow
{
    enum Kind { Picture, Circle, Label, Button };
    const char *name = "";
    Kind kind = Label;
    QPoint topLeft;
    // A label's size is its text's width, measured once (the built-in face, with its hinting
    // pinned, sets every text alike on every machine), and its line height: 13, 16 or 20.
    QSize size;
    QString text = {};
    int pixelSize = 11; // characters of 11, 13 or 16 pixels: 8, 10 or 12 points
    bool bold = false;
    QColor colour = Qt::black; // of the text, or a circle's fill
    QColor ground = {};        // a label's opaque background; invalid: transparent
    bool visible = true;
    bool enabled = true;
    bool hand = false;
    bool closeGlyph = false;
};

const QColor blue(0, 0, 255), red(255, 0, 0), navy(0, 0, 128), yellow(255, 255, 0), lime(0, 255, 0);

// Every fixed control, bottom of the stack first.
const QList<ControlRow> &fixedControlsAsOpened()
{
    using C = ControlRow;
    static const QList<ControlRow> rows{
        {.name = "Europe", .kind = C::Picture, .topLeft = {0, -1}, .size = {778, 564}},
        {.name = "question",
         .topLeft = {4, 342},
         .size = {56, 20},
         .text = u"Europe"_s,
         .pixelSize = 16,
         .bold = true,
         .colour = blue,
         .visible = false},
        {.name = "messageerreur",
         .topLeft = {4, 514},
         .size = {102, 13},
         .text = u"Nombre d'erreurs : "_s,
         .bold = true,
         .colour = red,
         .visible = false},
        {.name = "Nbrerreur",
         .topLeft = {113, 514},
         .size = {6, 13},
         .text = u"0"_s,
         .bold = true,
         .colour = red,
         .visible = false},
        {.name = "Logo", .kind = C::Picture, .topLeft = {6, 423}, .size = {32, 32}, .hand = true},
        // An empty text measures as one blank.
        {.name = "pays_a_voir",
         .topLeft = {505, 41},
         .size = {3, 13},
         .bold = true,
         .ground = yellow,
         .visible = false},
        {.name = "Shape1",
         .kind = C::Circle,
         .topLeft = {219, 543},
         .size = {9, 17},
         .colour = blue,
         .hand = true},
        {.name = "Label1",
         .topLeft = {0, 543},
         .size = {199, 13},
         .text = u" Pour répondre, cliquer sur les points "_s,
         .bold = true,
         .colour = navy,
         .visible = false},
        {.name = "Shape2",
         .kind = C::Circle,
         .topLeft = {233, 543},
         .size = {9, 17},
         .colour = yellow,
         .hand = true},
        {.name = "Label2",
         .topLeft = {22, 79},
         .size = {86, 13},
         .text = u" bonne réponse "_s,
         .bold = true,
         .colour = navy},
        {.name = "Shape3",
         .kind = C::Circle,
         .topLeft = {10, 77},
         .size = {9, 17},
         .colour = lime,
         .hand = true},
        {.name = "Shape4",
         .kind = C::Circle,
         .topLeft = {11, 63},
         .size = {9, 17},
         .colour = red,
         .hand = true},
        {.name = "Label3",
         .topLeft = {23, 64},
         .size = {176, 13},
         .text = u" réponse donnée par l'ordinateur "_s,
         .bold = true,
         .colour = navy},
        {.name = "essai",
         .topLeft = {5, 496},
         .size = {49, 16},
         .text = u"essai n°"_s,
         .pixelSize = 13,
         .bold = true,
         .colour = red},
        {.name = "messagereussi",
         .topLeft = {4, 530},
         .size = {163, 13},
         .text = u"Nombre de bonnes réponses : "_s,
         .bold = true,
         .colour = red,
         .visible = false},
        {.name = "nbrreussi",
         .topLeft = {177, 530},
         .size = {6, 13},
         .text = u"0"_s,
         .bold = true,
         .colour = red,
         .visible = false},
        // The width of the default site address.
        {.name = "Label4",
         .topLeft = {6, 407},
         .size = {142, 13},
         .text = ormali::desktop::siteAddress(),
         .bold = true,
         .hand = true},
        {.name = "re_commencer",
         .kind = C::Button,
         .topLeft = {1, 4},
         .size = {88, 25},
         .text = u"&Commencer"_s,
         .hand = true},
        {.name = "boutonPasse",
         .kind = C::Button,
         .topLeft = {1, 34},
         .size = {88, 25},
         .text = u"Je &passe"_s,
         .colour = yellow,
         .enabled = false,
         .hand = true},
        {.name = "boutonVoir",
         .kind = C::Button,
         .topLeft = {491, 7},
         .size = {107, 25},
         .text = u"&Voir"_s,
         .enabled = false,
         .hand = true},
        {.name = "BitBtn1",
         .kind = C::Button,
         .topLeft = {7, 279},
         .size = {75, 25},
         .text = u"&Fermer"_s,
         .hand = true,
         .closeGlyph = true},
        {.name = "Button1",
         .kind = C::Button,
         .topLeft = {7, 309},
         .size = {75, 25},
         .text = u"à propos..."_s,
         .colour = blue,
         .hand = true},
    };
    return rows;
}

// The colour of a label's ground: its bottom-left pixel, below the ink of its first letter,
// drawn alone on a transparent image; invalid where the label lets what lies beneath show.
QColor groundOf(TextLabel *label)
{
    QImage image(label->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    label->render(&image, {}, {}, QWidget::RenderFlags());
    const QColor c = image.pixelColor(0, label->height() - 1);
    return c.alpha() == 0 ? QColor() : c;
}

} // namespace

Q_DECLARE_METATYPE(ControlRow)

void tst_MainWindow::initialLayout_data()
{
    QTest::addColumn<ControlRow>("row");
    for (const ControlRow &row : fixedControlsAsOpened())
        QTest::newRow(row.name) << row;
}

void tst_MainWindow::initialLayout()
{
    // Catches a control that opens otherwise than the player is meant to see it: misplaced or
    // mis-sized (a slip in the layout's table), of the wrong kind, text, font, colour or
    // ground, in the wrong initial state; and a label that does not take the width of its text.
    QFETCH(ControlRow, row);
    WindowFixture f;
    QVERIFY(f.ready());
    QWidget *w = f.control(QString::fromLatin1(row.name));
    QVERIFY(w);
    QCOMPARE(w->pos(), row.topLeft);
    if (auto *label = qobject_cast<TextLabel *>(w)) {
        QCOMPARE(row.kind, ControlRow::Label);
        QCOMPARE(label->text(), row.text);
        if (!label->text().isEmpty())
            QCOMPARE(ormali::testing::inkColour(label), row.colour);
        QCOMPARE(groundOf(label), row.ground);
        QCOMPARE(label->height(), row.size.height());
        if (row.name != "Label4"_L1 ||
            ormali::desktop::siteAddress() == u"https://ormali.example.org/")
            QCOMPARE(label->width(), row.size.width());
    } else {
        QCOMPARE(w->size(), row.size);
    }
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        QCOMPARE(row.kind, ControlRow::Button);
        QCOMPARE(button->text(), row.text);
        QCOMPARE(button->palette().color(QPalette::Active, QPalette::ButtonText), row.colour);
        QCOMPARE(button->icon().isNull(), !row.closeGlyph);
    }
    if (auto *circle = qobject_cast<CircleShape *>(w)) {
        QCOMPARE(row.kind, ControlRow::Circle);
        QCOMPARE(circle->fill(), row.colour);
    }
    QCOMPARE(qobject_cast<Picture *>(w) != nullptr, row.kind == ControlRow::Picture);
    if (row.kind == ControlRow::Label || row.kind == ControlRow::Button) {
        QCOMPARE(w->font().family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(w->font().pixelSize(), row.pixelSize);
        QCOMPARE(w->font().bold(), row.bold);
    }
    QCOMPARE(w->isVisible(), row.visible);
    QCOMPARE(w->isEnabled(), row.enabled);
    QCOMPARE(w->cursor().shape() == Qt::PointingHandCursor, row.hand);
}

void tst_MainWindow::fixedControlsStackAsListed()
{
    // Catches a fixed control missing, added, or created at the wrong height of the stack (a
    // label above the buttons would take their clicks): the window's children, without the
    // cities' dots and name labels, are the controls listed, bottom first.
    WindowFixture f;
    QStringList expected, got;
    for (const ControlRow &row : fixedControlsAsOpened())
        expected << QString::fromLatin1(row.name);
    static const QRegularExpression cityControl(QStringLiteral("^[sl]p[0-9]+$"));
    for (const QObject *child : f.form->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        if (w && !w->isWindow() && !cityControl.match(w->objectName()).hasMatch())
            got << w->objectName();
    }
    QCOMPARE(got, expected);
}

void tst_MainWindow::builtInFacesAreRegistered()
{
    // Catches a built-in face that fails to register, which a machine with Liberation Sans
    // installed would hide: the window's texts would then depend on the machine's fonts.
    for (int id : {0, 1})
        QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{"Liberation Sans"});
    QCOMPARE(QFontDatabase::applicationFontFamilies(2), QStringList());
}

void tst_MainWindow::startState()
{
    // Catches a window that opens somewhere else, with a frame, without its first activation,
    // or with the focus anywhere but on "&Commencer".
    WindowFixture f;
    QVERIFY(f.ready());
    QVERIFY(f.form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.form->geometry(), QRect(100, 5, 616, 561));
    QCOMPARE(f.form->minimumSize(), f.form->maximumSize());
    QCOMPARE(f.dots(), QString(cityCount, u'b'));
    QCOMPARE(f.names(), QString(cityCount, u'1'));
    for (int k = 1; k <= cityCount; ++k) {
        QVERIFY(f.dot(k)->isActive());
        QCOMPARE(f.dot(k)->cursor().shape(), Qt::PointingHandCursor);
    }
    QCOMPARE(f.focusName(), QStringLiteral("re_commencer"));
    QCOMPARE(f.game().questions[17], std::string("Dunkerque ?"));
    QCOMPARE(f.game().rang, 0);
}

void tst_MainWindow::fakeBoardOpensAsTheWindow()
{
    // Catches the rules tested (tst_game) against a board that does not open as the window
    // does: a starting text, visibility or enabled state of the fake board that the window's
    // layout does not give the control.
    WindowFixture f;
    const FakeBoard board;
    for (const char *name :
         {"question", "pays_a_voir", "essai", "Nbrerreur", "messageerreur", "nbrreussi",
          "messagereussi", "Label1", "re_commencer", "boutonPasse", "boutonVoir"}) {
        const QString control = QString::fromLatin1(name);
        QCOMPARE(board.textOf(name), f.text(control));
        QCOMPARE(board.isVisible(name), ormali::testing::isShown(f.form.get(), control));
        QCOMPARE(board.isEnabled(name), ormali::testing::isEnabled(f.form.get(), control));
    }
    for (int k = 1; k <= cityCount; ++k) {
        const std::string label = ormali::labelName(k), dot = ormali::dotName(k);
        QCOMPARE(board.textOf(label), f.text(ormali::toQString(label)));
        QCOMPARE(board.isVisible(label), !f.label(ormali::toQString(label))->isHidden());
        QCOMPARE(board.isEnabled(dot), f.dot(k)->isActive());
    }
    QCOMPARE(board.dots(), f.dots());
}

void tst_MainWindow::cityControlsFollowTheCatalogue()
{
    // Catches a dot or name off its place, a name label of the wrong size or colour, and a name
    // cut off by its box.
    WindowFixture f;
    for (int k = 1; k <= cityCount; ++k) {
        const ormali::City &c = ormali::city(k);
        QCOMPARE(f.dot(k)->geometry(), QRect(c.dotLeft, c.dotTop, 9, 17));
        TextLabel *name = f.label(QStringLiteral("lp%1").arg(k));
        QVERIFY(name);
        QCOMPARE(name->geometry(), QRect(c.labelLeft, c.labelTop, c.labelWidth, 13));
        QCOMPARE(name->text(), ormali::toQString(c.name));
        QCOMPARE(ormali::testing::inkColour(name), QColor(0, 0, 255));
        QCOMPARE(name->font().pixelSize(), 11);
        QVERIFY(!name->font().bold());
        QVERIFY2(QFontMetrics(name->font()).horizontalAdvance(name->text()) <= c.labelWidth,
                 qPrintable(name->text()));
        // Opaque white: every pixel of its box that is not ink is white.
        const QImage image = name->grab().toImage();
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(image.pixelColor(c.labelWidth - 1, 12), QColor(Qt::white));
    }
}

void tst_MainWindow::labelsSizeThemselvesToTheirText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width"); // measured once (see initialLayout_data)
    QTest::newRow("question grows") << "question"
                                    << "Où est Clermont-Ferrand ?" << 202;
    QTest::newRow("yellow box emptied measures one blank") << "pays_a_voir"
                                                           << "" << 3;
    QTest::newRow("counter grows to two digits") << "Nbrerreur"
                                                 << "53" << 12;
    QTest::newRow("attempt number") << "essai"
                                    << "essai n° 12" << 67;
}

void tst_MainWindow::labelsSizeThemselvesToTheirText()
{
    // Catches a label that keeps its first width (cutting a longer text or covering the map
    // with a shorter one) or moves its left edge.
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, width);
    WindowFixture f;
    TextLabel *label = f.label(name);
    const QPoint topLeft = label->pos();
    const int height = label->height();
    label->setText(QStringLiteral("x"));
    label->setText(text);
    QCOMPARE(label->pos(), topLeft);
    QCOMPARE(label->height(), height);
    QCOMPARE(label->width(), width);
}

void tst_MainWindow::dotsAreCirclesInRowsFourToTwelve()
{
    // Catches a dot painted over its whole box, an outline missing or off by a row, and a
    // disabled dot drawn differently.
    WindowFixture f;
    QVERIFY(f.ready());
    f.start(); // hides the names, so the boxes show the map around the circles
    const QImage map =
        QImage(QStringLiteral(":/assets/map.png")).convertToFormat(QImage::Format_RGB32);
    const int cities[] = {10, 25, 36, 47};
    QStringList faults;
    auto look = [&](int k) {
        const QImage window = f.form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint o(ormali::city(k).dotLeft, ormali::city(k).dotTop);
        auto expect = [&](QPoint at, QRgb want) {
            if (window.pixel(o + at) != want)
                faults << QStringLiteral("sp%1 (%2,%3)").arg(k).arg(at.x()).arg(at.y());
        };
        for (int y = 0; y < 17; ++y) {
            for (int x = 0; x < 9; ++x) {
                if (y < 4 || y > 12) // outside the circle's rows the map shows through
                    expect({x, y}, map.pixel(o + QPoint(x, y + 1)));
            }
        }
        for (QPoint outline : {QPoint(4, 4), QPoint(4, 12), QPoint(0, 8), QPoint(8, 8)})
            expect(outline, qRgb(0, 0, 0));
        expect({0, 4}, map.pixel(o + QPoint(0, 5))); // the circle's corner is not painted
        return QColor(window.pixel(o + QPoint(4, 8)));
    };
    for (int k : cities)
        QCOMPARE(look(k), QColor(0, 0, 255));
    f.ask({36});
    f.click(f.inDot(36));
    QCOMPARE(look(36), QColor(0, 255, 0));
    f.dot(36)->setActive(false);
    QCOMPARE(look(36), QColor(0, 255, 0));
    QCOMPARE(f.dot(36)->cursor().shape(), Qt::ArrowCursor);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u' ')));
    // The legend circles are drawn the same way.
    const QImage window = f.form->grab().toImage();
    const QPoint red(11, 63); // Shape4
    QCOMPARE(window.pixelColor(red + QPoint(4, 8)), QColor(255, 0, 0));
    QCOMPARE(window.pixelColor(red + QPoint(4, 4)), QColor(Qt::black));
}

void tst_MainWindow::yellowBoxIsDrawnOnYellow()
{
    // Catches the box of the asked city drawn without its opaque yellow (the map would show
    // through around the letters) or in another colour: after a start, every pixel of the box
    // is yellow or the black ink of its text, smoothed into the yellow.
    WindowFixture f;
    QVERIFY(f.ready());
    f.start();
    TextLabel *box = f.label(QStringLiteral("pays_a_voir"));
    QVERIFY(box->isVisible());
    const QImage window = ormali::testing::grabbed(f.form.get());
    const QRect r = box->geometry();
    QVERIFY(r.width() > 10);
    int yellow = 0, ink = 0;
    QStringList faults;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = window.pixel(x, y);
            // Between yellow (255, 255, 0) and black: red and green alike, no blue.
            if (qBlue(c) != 0 || qAbs(qRed(c) - qGreen(c)) > 1)
                faults << QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(QColor(c).name());
            yellow += c == qRgb(255, 255, 0);
            ink += qRed(c) < 128;
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u' ')));
    QVERIFY2(yellow > r.width() * r.height() / 2, qPrintable(QString::number(yellow)));
    QVERIFY2(ink > 0, "no text in the box");
}

// ---- Mouse ----------------------------------------------------------------------------------

// Steps: "press|release|click|dclick L|R|M where; ...", where is a control's name with an
// optional "+x,y" from its top-left corner (the centre of a dot's circle, or of the control,
// by default) or "@x,y" in window coordinates.
static void play(WindowFixture &f, const QString &steps)
{
    for (const QString &step : steps.split(u';', Qt::SkipEmptyParts)) {
        const QStringList parts = step.trimmed().split(u' ');
        QVERIFY2(parts.size() == 3, qPrintable(step));
        const Qt::MouseButton button = parts[1] == u"L"   ? Qt::LeftButton
                                       : parts[1] == u"R" ? Qt::RightButton
                                                          : Qt::MiddleButton;
        QPoint pos;
        auto xy = [](const QString &s) {
            const QStringList n = s.split(u',');
            return QPoint(n[0].toInt(), n[1].toInt());
        };
        if (parts[2].startsWith(u'@')) {
            pos = xy(parts[2].mid(1));
        } else {
            const QStringList target = parts[2].split(u'+');
            QWidget *w = f.control(target[0]);
            QVERIFY2(w, qPrintable(target[0]));
            const QPoint offset = target.size() > 1 ? xy(target[1])
                                  : qobject_cast<CircleShape *>(w)
                                      ? QPoint(4, 8)
                                      : QPoint(w->width() / 2, w->height() / 2);
            pos = w->pos() + offset;
        }
        if (parts[0] == u"press")
            f.press(pos, button);
        else if (parts[0] == u"release")
            f.release(pos, button);
        else if (parts[0] == u"click")
            f.click(pos, button);
        else
            QTest::mouseDClick(f.window(), button, {}, pos);
    }
}

namespace {

// Mouse input on the window and where the game stands afterwards. Rows name only what differs
// from the defaults.
struct DeliveryRow
{
    const char *name = "";
    bool started = true;      // a game was started before the steps
    QList<int> asked = {};    // the cities asked now and next
    QList<int> disabled = {}; // dots disabled before the steps
    const char *steps = "";   // as play() reads them
    int rank = 0;             // rang afterwards
    int errors = 0;           // nb_erreurs afterwards
    QList<int> lime = {};     // the dots answered
    bool menu = false;        // the context menu is open afterwards
};

} // namespace

Q_DECLARE_METATYPE(DeliveryRow)

void tst_MainWindow::mouseDelivery_data()
{
    QTest::addColumn<DeliveryRow>("row");
    const DeliveryRow rows[] = {
        {.name = "corner of the box outside the circle",
         .asked = {36},
         .steps = "click L sp36+0,1",
         .rank = 2,
         .lime = {36}},
        {.name = "bottom row of the box",
         .asked = {36},
         .steps = "click L sp36+8,16",
         .rank = 2,
         .lime = {36}},
        {.name = "just outside the box", .asked = {36}, .steps = "click L sp36+9,8", .rank = 1},
        {.name = "Cherbourg's name covers its box's bottom rows",
         .started = false,
         .steps = "click L sp14+4,15",
         .rank = 0},
        {.name = "Cherbourg's box above its name",
         .started = false,
         .steps = "click L sp14+4,8",
         .rank = 1},
        {.name = "Cherbourg's whole box once names are hidden",
         .asked = {14},
         .steps = "click L sp14+4,15",
         .rank = 2,
         .lime = {14}},
        {.name = "Arras lies above Lens",
         .asked = {3},
         .steps = "click L @315,50",
         .rank = 2,
         .lime = {3}},
        {.name = "Lens lies above Lille",
         .asked = {21},
         .steps = "click L @320,40",
         .rank = 2,
         .lime = {21}},
        {.name = "Monaco lies above Nice",
         .asked = {28},
         .steps = "click L @520,452",
         .rank = 2,
         .lime = {28}},
        {.name = "a disabled dot lets the click through",
         .asked = {21},
         .disabled = {3},
         .steps = "click L @315,50",
         .rank = 2,
         .lime = {21}},
        {.name = "left press captures: released over another dot",
         .asked = {36},
         .steps = "press L sp36; release L sp25",
         .rank = 2,
         .lime = {36}},
        {.name = "left press captures: released outside the window",
         .asked = {36},
         .steps = "press L sp36; release L @-30,700",
         .rank = 2,
         .lime = {36}},
        {.name = "left press on the map released over a dot",
         .asked = {36},
         .steps = "press L @200,300; release L sp36",
         .rank = 1},
        {.name = "right release answers the dot under the pointer",
         .asked = {25},
         .steps = "press R sp36; release R sp25",
         .rank = 2,
         .lime = {25},
         .menu = true},
        {.name = "middle release answers the dot under the pointer",
         .asked = {25},
         .steps = "press M sp36; release M sp25",
         .rank = 2,
         .lime = {25}},
        {.name = "right release while the left holds a dot",
         .asked = {36},
         .steps = "press L sp36; press R sp25; release R sp25; release L sp25",
         .rank = 2,
         .lime = {36},
         .menu = true},
        {.name = "double-click on the asked dot answers once",
         .asked = {36},
         .steps = "dclick L sp36",
         .rank = 2,
         .lime = {36}},
        {.name = "double-click on a wrong dot answers twice",
         .asked = {36, 10},
         .steps = "dclick L sp25",
         .rank = 3,
         .errors = 2},
        {.name = "double-click on a wrong dot that is asked next",
         .asked = {36, 25},
         .steps = "dclick L sp25",
         .rank = 3,
         .errors = 1,
         .lime = {25}},
        {.name = "a legend circle does nothing",
         .asked = {36},
         .steps = "click L Shape4",
         .rank = 1},
        {.name = "right click on the map opens only the menu",
         .asked = {36},
         .steps = "click R @200,300",
         .rank = 1,
         .menu = true},
    };
    for (const DeliveryRow &row : rows)
        QTest::newRow(row.name) << row;
}

void tst_MainWindow::mouseDelivery()
{
    // Catches clicks reaching the wrong control: covered or overlapping boxes, the capture of a
    // left press, right and middle releases given to the pressed control (Qt's own rule), and
    // double-clicks counted once.
    QFETCH(DeliveryRow, row);

    WindowFixture f;
    QVERIFY(f.ready());
    if (row.started)
        f.start();
    f.ask(row.asked);
    for (int k : row.disabled)
        f.dot(k)->setActive(false);
    play(f, QString::fromUtf8(row.steps));

    QCOMPARE(f.game().rang, row.rank);
    QCOMPARE(f.game().nb_erreurs, row.errors);
    QString expected = row.started ? QString(cityCount, u'b') : f.dots();
    for (int k : row.lime)
        expected[k - 1] = u'g';
    // The cities asked at each error turn red.
    for (int i = 0; i < row.errors; ++i)
        if (!row.lime.contains(row.asked[i]))
            expected[row.asked[i] - 1] = u'r';
    QCOMPARE(f.dots(), expected);
    QCOMPARE(f.form->popupMenu()->isVisible(), row.menu);
}

namespace {

// A city's dot or name label.
struct CityBox
{
    bool dot;
    int k;
    QRect rect() const
    {
        const ormali::City &c = ormali::city(k);
        return dot ? QRect(c.dotLeft, c.dotTop, 9, 17)
                   : QRect(c.labelLeft, c.labelTop, c.labelWidth, 13);
    }
    QString name() const { return (dot ? QStringLiteral("sp%1") : QStringLiteral("lp%1")).arg(k); }
};

// Whether a lies above b, from the window's stacking rules as they are told to the player,
// written here on their own so that the window's table is checked, not restated. From the
// bottom: the dots of 1 to 39, the names of 1 to 39, the names of 40 to 51, the dots of 40 to
// 51, the names of 52 and 53, the dots of 53 and 52. Within a run the higher number lies above,
// except that 21 lies above 22, 3 above 21 (and so above 22), and 28 above 33.
bool liesAbove(CityBox a, CityBox b)
{
    auto level = [](CityBox c) {
        if (c.dot)
            return c.k <= 39 ? 0 : c.k <= 51 ? 3 : 5;
        return c.k <= 39 ? 1 : c.k <= 51 ? 2 : 4;
    };
    if (level(a) != level(b))
        return level(a) > level(b);
    if (a.dot) {
        const std::pair<int, int> upperFirst[] = {{21, 22}, {3, 21}, {3, 22}, {28, 33}, {52, 53}};
        for (auto [upper, lower] : upperFirst) {
            if (a.k == upper && b.k == lower)
                return true;
            if (a.k == lower && b.k == upper)
                return false;
        }
    }
    return a.k > b.k;
}

} // namespace

void tst_MainWindow::overlapsFollowTheStackingOrder_data()
{
    QTest::addColumn<bool>("aDot");
    QTest::addColumn<int>("a");
    QTest::addColumn<bool>("bDot");
    QTest::addColumn<int>("b");
    // Every overlap of the catalogue: a dot's box with a name label, or with another dot's box.
    int overlaps = 0;
    for (int i = 1; i <= cityCount; ++i) {
        for (int j = 1; j <= cityCount; ++j) {
            for (bool dotDot : {false, true}) {
                const CityBox a{true, i}, b{dotDot, j};
                if ((dotDot && j <= i) || !a.rect().intersects(b.rect()))
                    continue;
                ++overlaps;
                QTest::addRow("%s %s", qPrintable(a.name()), qPrintable(b.name()))
                    << a.dot << a.k << b.dot << b.k;
            }
        }
    }
    // The catalogue as it stands has 31 dots under or over their own names and three pairs of
    // dots; a test that found none would test nothing.
    QVERIFY(overlaps >= 30);
}

void tst_MainWindow::overlapsFollowTheStackingOrder()
{
    // Catches a control created at the wrong height of the stack (the dots of 40 to 51 below
    // their names, 21 below 22...): during a game, with the name label shown as an error shows
    // it, a click where the two boxes overlap reaches the one the stacking rules put on top.
    QFETCH(bool, aDot);
    QFETCH(int, a);
    QFETCH(bool, bDot);
    QFETCH(int, b);
    const CityBox first{aDot, a}, second{bDot, b};
    WindowFixture f;
    QVERIFY(f.ready());
    f.start();
    for (CityBox c : {first, second})
        if (!c.dot)
            f.label(c.name())->show();

    // A point of the overlap where no other dot lies and no other control is shown.
    auto coveredElsewhere = [&](QPoint p) {
        for (int k = 1; k <= cityCount; ++k) {
            const CityBox other{true, k};
            if (!(other.dot == first.dot && k == first.k) &&
                !(other.dot == second.dot && k == second.k) && other.rect().contains(p))
                return true;
        }
        for (const ControlRow &row : fixedControlsAsOpened()) {
            const QWidget *w = f.control(QString::fromLatin1(row.name));
            if (row.name != "Europe"_L1 && !w->isHidden() && w->geometry().contains(p))
                return true;
        }
        return false;
    };
    const QRect overlap = first.rect() & second.rect();
    QPoint at(-1, -1);
    for (int y = overlap.top(); y <= overlap.bottom() && at.x() < 0; ++y)
        for (int x = overlap.left(); x <= overlap.right() && at.x() < 0; ++x)
            if (!coveredElsewhere({x, y}))
                at = {x, y};
    QVERIFY2(at.x() >= 0, "the whole overlap is covered by other controls");

    const CityBox top = liesAbove(first, second) ? first : second;
    if (top.dot) {
        // The dot on top answers: asked, it turns lime.
        f.ask({top.k});
        f.click(at);
        QCOMPARE(f.game().rang, 2);
        QCOMPARE(f.dots()[top.k - 1], u'g');
    } else {
        // The name label on top swallows the click, even with its city's dot asked.
        const int dot = first.dot ? first.k : second.k;
        f.ask({dot});
        f.click(at);
        QCOMPARE(f.game().rang, 1);
        QCOMPARE(f.dots(), QString(cityCount, u'b'));
    }
}

void tst_MainWindow::pressThatClosesTheMenuIsNoClick()
{
    // Catches a press that only closes the open context menu taken for the start of a click:
    // its release on the asked city's dot would answer, when the player only closed the menu.
    WindowFixture f;
    QVERIFY(f.ready());
    f.start();
    f.ask({36});
    f.click({200, 300}, Qt::RightButton);
    QVERIFY(f.form->popupMenu()->isVisible());
    f.press(f.inDot(36));
    f.release(f.inDot(36));
    QTRY_VERIFY(!f.form->popupMenu()->isVisible());
    QCOMPARE(f.game().rang, 1);
    QCOMPARE(f.dots(), QString(cityCount, u'b'));
    // The menu closed, the next click answers.
    f.click(f.inDot(36));
    QCOMPARE(f.game().rang, 2);
    QCOMPARE(f.dots()[35], u'g');
}

void tst_MainWindow::rightReleaseOpensMenuAfterTheDotHandler()
{
    // Catches the menu opening on the press, or before the dot's answer is judged.
    WindowFixture f;
    QVERIFY(f.ready());
    f.start();
    f.ask({36});
    QColor seen;
    connect(f.form->popupMenu(), &QMenu::aboutToShow, f.form.get(),
            [&] { seen = f.dot(36)->fill(); });
    f.press(f.inDot(36), Qt::RightButton);
    QVERIFY(!f.form->popupMenu()->isVisible());
    f.release(f.inDot(36), Qt::RightButton);
    QVERIFY(f.form->popupMenu()->isVisible());
    QCOMPARE(seen, QColor(0, 255, 0));
}

void tst_MainWindow::contextMenuPlaces_data()
{
    QTest::addColumn<QString>("steps"); // as play() reads them; none: the menu key
    QTest::addColumn<QPoint>("where");  // window coordinates of the menu; (-1,-1): no menu
    QTest::newRow("right click on the map, at the pointer")
        << "click R @200,300" << QPoint(200, 300);
    QTest::newRow("right click on a button") << "click R @40,290" << QPoint(40, 290);
    QTest::newRow("right release outside the window")
        << "press R @200,300; release R @-40,600" << QPoint(-1, -1);
    QTest::newRow("menu key, at the window's corner") << "" << QPoint(0, 0);
}

void tst_MainWindow::contextMenuPlaces()
{
    // Catches the menu opening at the wrong place, or on a release that is not the window's.
    QFETCH(QString, steps);
    QFETCH(QPoint, where);
    WindowFixture f;
    QVERIFY(f.ready());
    if (steps.isEmpty())
        f.key(Qt::Key_Menu);
    else
        play(f, steps);
    QMenu *menu = f.form->popupMenu();
    QCOMPARE(menu->isVisible(), where != QPoint(-1, -1));
    if (menu->isVisible())
        QCOMPARE(menu->pos(), f.form->mapToGlobal(where));
}

void tst_MainWindow::lettersWhileTheMenuIsOpenClickNoButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Alt+C") << int(Qt::Key_C) << int(Qt::AltModifier);
    QTest::newRow("Alt+P") << int(Qt::Key_P) << int(Qt::AltModifier);
    QTest::newRow("Alt+V") << int(Qt::Key_V) << int(Qt::AltModifier);
}

void tst_MainWindow::lettersWhileTheMenuIsOpenClickNoButton()
{
    // Catches a button clicked by Qt's own mnemonic while the context menu holds the keyboard:
    // the click came a tenth of a second later from a timer, even on a button that an answer
    // had disabled in between (a reveal after the first answer). Found by the monkey.
    QFETCH(int, key);
    QFETCH(int, modifiers);
    WindowFixture f;
    QVERIFY(f.ready());
    f.start();
    QCOMPARE(f.game().rang, 1);
    const auto order = f.game().ordre;
    f.click({200, 300}, Qt::RightButton);
    QVERIFY(f.form->popupMenu()->isVisible());
    QWindow *focus = QGuiApplication::focusWindow();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // An answer right after the key, then time for any delayed click to come.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    f.click(f.inDot(f.asked()));
    QTest::qWait(300);
    QCOMPARE(f.game().rang, 2);
    QCOMPARE(f.game().nb_reussis, 1);
    QCOMPARE(f.game().nb_erreurs, 0);
    QVERIFY(f.game().ordre == order); // no restart
    QVERIFY(!f.button(QStringLiteral("boutonVoir"))->isEnabled());
}

void tst_MainWindow::aideOpensTheHelpFile()
{
    // Catches a menu with the wrong item or shortcut text, or an item that opens nothing.
    WindowFixture f;
    QVERIFY(f.ready());
    f.click({200, 300}, Qt::RightButton);
    QMenu *menu = f.form->popupMenu();
    QCOMPARE(menu->actions().size(), 1);
    QAction *aide = menu->actions().constFirst();
    QCOMPARE(aide->objectName(), QStringLiteral("Aide1"));
    QCOMPARE(aide->text(), QStringLiteral("Aide"));
    QCOMPARE(aide->shortcut(), QKeySequence(Qt::Key_F1));
    aide->trigger();
    QCOMPARE(f.opened, QList<QUrl>{ormali::desktop::helpFile()});
    QCOMPARE(f.game().rang, 0);
}

void tst_MainWindow::logoAndSiteLinkClickOnTheLeftButtonOnly_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("about");
    QTest::addColumn<int>("siteOpened");
    QTest::newRow("left click on the emblem") << "click L Logo" << true << 0;
    QTest::newRow("right click on the emblem") << "click R Logo" << false << 0;
    QTest::newRow("emblem pressed, released outside it")
        << "press L Logo; release L @200,300" << false << 0;
    QTest::newRow("left click on the site address") << "click L Label4" << false << 1;
    QTest::newRow("double-click on the site address opens once") << "dclick L Label4" << false << 1;
    QTest::newRow("middle click on the site address") << "click M Label4" << false << 0;
    QTest::newRow("pressed on the map, released on the site")
        << "press L @200,300; release L Label4" << false << 0;
    QTest::newRow("à propos...") << "click L Button1" << true << 0;
}

void tst_MainWindow::logoAndSiteLinkClickOnTheLeftButtonOnly()
{
    // Catches links that fire on any button, on a release away from them, or twice on a
    // double-click.
    QFETCH(QString, steps);
    QFETCH(bool, about);
    QFETCH(int, siteOpened);
    WindowFixture f;
    QVERIFY(f.ready());
    play(f, steps);
    QCOMPARE(f.about->isVisible(), about);
    QCOMPARE(f.opened.count(QUrl(ormali::desktop::siteAddress())), siteOpened);
}

// ---- Keyboard -------------------------------------------------------------------------------

void tst_MainWindow::focusTraversal()
{
    // Catches the window's focus going its own way instead of the tab-order rule (whose cases
    // tst_input holds: tabOrder, keys): Tab stopping on disabled buttons or not wrapping, arrows
    // not moving the focus between buttons or moving it from the window itself, and Tab from
    // the window starting at the wrong end. One walk before a game, one in a game.
    struct Step
    {
        Qt::Key key;
        const char *focus; // afterwards; "Form1": the window itself
    };
    WindowFixture f;
    QVERIFY(f.ready());
    QStringList expected, got;
    auto walk = [&](std::initializer_list<Step> steps) {
        for (const Step &step : steps) {
            f.key(step.key, step.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            got << f.focusName();
            expected << QString::fromLatin1(step.focus);
        }
    };
    QCOMPARE(f.focusName(), QStringLiteral("re_commencer"));
    walk({{Qt::Key_Tab, "BitBtn1"},
          {Qt::Key_Tab, "Button1"},
          {Qt::Key_Tab, "re_commencer"},
          {Qt::Key_Backtab, "Button1"},
          {Qt::Key_Left, "BitBtn1"},
          {Qt::Key_Up, "re_commencer"},
          {Qt::Key_Right, "BitBtn1"},
          {Qt::Key_Down, "Button1"}});
    f.start();
    f.form->setFocus();
    walk({{Qt::Key_Right, "Form1"},
          {Qt::Key_Down, "Form1"},
          {Qt::Key_Left, "Form1"},
          {Qt::Key_Up, "Form1"},
          {Qt::Key_Tab, "re_commencer"},
          {Qt::Key_Tab, "boutonPasse"},
          {Qt::Key_Tab, "boutonVoir"},
          {Qt::Key_Tab, "BitBtn1"}});
    f.form->setFocus();
    walk({{Qt::Key_Backtab, "Button1"}});
    QCOMPARE(got, expected);
}

namespace {

// One key with the window before or in a game, and what it leaves. Rows name only what differs
// from the defaults.
struct AcceleratorRow
{
    const char *name = "";
    bool started = false;  // a game was started before the key
    bool onWindow = false; // the window itself has the focus, not a button
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = {};
    int rank = 0;     // rang afterwards
    int errors = 0;   // nb_erreurs afterwards
    bool open = true; // the window is still shown
};

} // namespace

Q_DECLARE_METATYPE(AcceleratorRow)

void tst_MainWindow::accelerators_data()
{
    QTest::addColumn<AcceleratorRow>("row");
    const Qt::KeyboardModifiers alt = Qt::AltModifier, shift = Qt::ShiftModifier,
                                ctrl = Qt::ControlModifier;
    const AcceleratorRow rows[] = {
        {.name = "C alone starts a game", .key = Qt::Key_C, .rank = 1},
        {.name = "Alt+C starts a game", .key = Qt::Key_C, .modifiers = alt, .rank = 1},
        {.name = "Shift+C starts a game", .key = Qt::Key_C, .modifiers = shift, .rank = 1},
        {.name = "Ctrl+C does nothing", .key = Qt::Key_C, .modifiers = ctrl},
        {.name = "P ignored while its button is disabled", .key = Qt::Key_P},
        {.name = "P passes in a game", .started = true, .key = Qt::Key_P, .rank = 2},
        {.name = "Alt+P passes in a game",
         .started = true,
         .key = Qt::Key_P,
         .modifiers = alt,
         .rank = 2},
        {.name = "V reveals", .started = true, .key = Qt::Key_V, .rank = 2, .errors = 1},
        {.name = "letters work with the focus on the window",
         .started = true,
         .onWindow = true,
         .key = Qt::Key_P,
         .rank = 2},
        {.name = "C restarts from the window itself",
         .started = true,
         .onWindow = true,
         .key = Qt::Key_C,
         .modifiers = alt,
         .rank = 1},
        {.name = "a letter of no button does nothing",
         .started = true,
         .key = Qt::Key_X,
         .rank = 1},
        {.name = "F ends the program", .started = true, .key = Qt::Key_F, .rank = 1, .open = false},
        {.name = "Alt+F ends the program",
         .onWindow = true,
         .key = Qt::Key_F,
         .modifiers = alt,
         .open = false},
    };
    for (const AcceleratorRow &row : rows)
        QTest::newRow(row.name) << row;
}

void tst_MainWindow::accelerators()
{
    // Catches accelerators that need Alt (Qt's rule), act through disabled buttons, fail while
    // the window itself has the focus, or fire with Ctrl.
    QFETCH(AcceleratorRow, row);
    WindowFixture f;
    QVERIFY(f.ready());
    if (row.started)
        f.start();
    if (row.onWindow)
        f.form->setFocus();
    const QString focusBefore = f.focusName();
    f.key(row.key, row.modifiers);
    QCOMPARE(f.game().rang, row.rank);
    QCOMPARE(f.game().nb_erreurs, row.errors);
    QCOMPARE(f.form->isVisible(), row.open);
    if (row.open) // an accelerator clicks its button without taking the focus
        QCOMPARE(f.focusName(), focusBefore);
}

void tst_MainWindow::enterAndSpaceClickTheFocusedButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("rank");
    QTest::newRow("Enter on Commencer") << "re_commencer" << int(Qt::Key_Enter) << 1;
    QTest::newRow("Return on Commencer") << "re_commencer" << int(Qt::Key_Return) << 1;
    QTest::newRow("Space on Commencer") << "re_commencer" << int(Qt::Key_Space) << 1;
    QTest::newRow("Enter on the window itself") << "Form1" << int(Qt::Key_Return) << 0;
    QTest::newRow("Space on the window itself") << "Form1" << int(Qt::Key_Space) << 0;
    QTest::newRow("Enter on à propos...") << "Button1" << int(Qt::Key_Return) << 0;
}

void tst_MainWindow::enterAndSpaceClickTheFocusedButton()
{
    // Catches Enter ignored by a push button outside a dialog, and keys acting when no button
    // has the focus.
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, rank);
    WindowFixture f;
    QVERIFY(f.ready());
    if (focus == u"Form1")
        f.form->setFocus();
    else
        f.button(focus)->setFocus();
    f.key(Qt::Key(key));
    QCOMPARE(f.game().rang, rank);
    QCOMPARE(f.about->isVisible(), focus == u"Button1");
}

void tst_MainWindow::disablingTheFocusedButtonFocusesTheWindow()
{
    // Catches Qt's habit of moving the focus to the next button when the focused one is
    // disabled, which would let Enter click "&Fermer" after the last pass.
    WindowFixture f;
    QVERIFY(f.ready());
    f.start();
    f.key(Qt::Key_Tab);
    QCOMPARE(f.focusName(), QStringLiteral("boutonPasse"));
    for (int i = 0; i < cityCount; ++i)
        f.key(Qt::Key_Return);
    QCOMPARE(f.text(QStringLiteral("pays_a_voir")), QStringLiteral("Fin"));
    QVERIFY(!f.button(QStringLiteral("boutonPasse"))->isEnabled());
    QCOMPARE(f.focusName(), QStringLiteral("Form1"));
    f.key(Qt::Key_Return);
    f.key(Qt::Key_Space);
    QVERIFY(f.form->isVisible());
    QCOMPARE(f.game().rang, cityCount);
    f.key(Qt::Key_Tab);
    QCOMPARE(f.focusName(), QStringLiteral("re_commencer"));
    f.form->setFocus();
    f.key(Qt::Key_C);
    QCOMPARE(f.game().rang, 1);
}

void tst_MainWindow::f1OpensHelpOnlyWithoutModifiers_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("onWindow");
    QTest::addColumn<int>("opened");
    QTest::newRow("F1 on a button") << int(Qt::NoModifier) << false << 1;
    QTest::newRow("F1 on the window itself") << int(Qt::NoModifier) << true << 1;
    QTest::newRow("Shift+F1") << int(Qt::ShiftModifier) << false << 0;
    QTest::newRow("Ctrl+F1") << int(Qt::ControlModifier) << false << 0;
    QTest::newRow("Alt+F1") << int(Qt::AltModifier) << true << 0;
}

void tst_MainWindow::f1OpensHelpOnlyWithoutModifiers()
{
    // Catches F1 opening the help with modifiers, or twice (the window and the menu's shortcut).
    QFETCH(int, modifiers);
    QFETCH(bool, onWindow);
    QFETCH(int, opened);
    WindowFixture f;
    QVERIFY(f.ready());
    if (onWindow)
        f.form->setFocus();
    f.key(Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.opened.count(ormali::desktop::helpFile()), opened);
    QCOMPARE(f.opened.size(), opened);
}

void tst_MainWindow::heldKeysMarkedAsRepeats_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("onWindow");
    QTest::addColumn<int>("opened"); // hand-offs of the help file
    QTest::addColumn<int>("starts"); // clicks of "&Commencer"
    QTest::newRow("F1 on a button") << int(Qt::Key_F1) << false << 1 << 0;
    QTest::newRow("F1 on the window itself") << int(Qt::Key_F1) << true << 1 << 0;
    QTest::newRow("C clicks on every repeat") << int(Qt::Key_C) << false << 0 << 21;
    QTest::newRow("Enter clicks on every repeat") << int(Qt::Key_Return) << false << 0 << 21;
}

void tst_MainWindow::heldKeysMarkedAsRepeats()
{
    // Catches a held F1 that opens the help again on every repeat (dozens of help windows),
    // and held letters or Enter that stop clicking their button: a held button key clicks it
    // again and again, as pressing it would. The repeats come as Qt marks them: a release and a
    // press, both marked, after the first press.
    QFETCH(int, key);
    QFETCH(bool, onWindow);
    QFETCH(int, opened);
    QFETCH(int, starts);
    WindowFixture f;
    QVERIFY(f.ready());
    if (onWindow)
        f.form->setFocus();
    QSignalSpy clicks(f.button(QStringLiteral("re_commencer")), &QPushButton::clicked);
    QTest::simulateEvent(f.window(), true, key, {}, QString(), false);
    for (int i = 0; i < 20; ++i) {
        QTest::simulateEvent(f.window(), false, key, {}, QString(), true);
        QTest::simulateEvent(f.window(), true, key, {}, QString(), true);
    }
    QTest::simulateEvent(f.window(), false, key, {}, QString(), false);
    QCOMPARE(f.opened.size(), opened);
    QCOMPARE(clicks.count(), starts);
}

// ---- Activation -----------------------------------------------------------------------------

void tst_MainWindow::activationFromTheProgramsOtherWindow()
{
    // Catches FormActivate not running when the focus comes back from the About window.
    WindowFixture f;
    QVERIFY(f.ready());
    f.game().nb_essais = 7;
    f.about->showAbout();
    QVERIFY(QTest::qWaitForWindowActive(f.about.get()));
    QCOMPARE(f.game().nb_essais, 7);
    f.about->hide();
    f.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    QCOMPARE(f.game().nb_essais, 0);
}

void tst_MainWindow::activatingClickRunsFormActivateFirst()
{
    // Catches FormActivate running after the click that activates the window: the attempt
    // number of the first answer would then be counted from the old one.
    WindowFixture f;
    QVERIFY(f.ready());
    f.start();
    f.click(f.inDot(f.asked()));
    QCOMPARE(f.text(QStringLiteral("essai")), QStringLiteral("essai n°1"));
    f.start(); // a restart keeps the attempt count
    QCOMPARE(f.game().nb_essais, 1);
    f.about->showAbout();
    QVERIFY(QTest::qWaitForWindowActive(f.about.get()));
    f.click(f.inDot(f.asked()));
    QCOMPARE(f.text(QStringLiteral("essai")), QStringLiteral("essai n°1"));
    QCOMPARE(f.game().nb_essais, 1);
}

void tst_MainWindow::menuAndClicksInTheActiveWindowDoNotActivate()
{
    // Catches a context menu, or a click in the window that already has the focus, counted as
    // an activation.
    WindowFixture f;
    QVERIFY(f.ready());
    f.game().nb_essais = 7;
    f.click({200, 300}, Qt::RightButton);
    QVERIFY(f.form->popupMenu()->isVisible());
    f.form->popupMenu()->close();
    QTRY_VERIFY(f.form->isActiveWindow());
    f.click({200, 300});
    f.click(f.inDot(36));
    QCOMPARE(f.game().nb_essais, 7);
}

// ---- Whole games ----------------------------------------------------------------------------

void tst_MainWindow::wholeGameByClicking()
{
    // Catches any disagreement between what the window shows and the rules' state over a whole
    // game of correct answers, errors and passes, all given through the window.
    WindowFixture f;
    QVERIFY(f.ready());
    f.now = 45'296'789;
    f.start();
    int correct = 0, errors = 0;
    QList<int> passed;
    while (f.game().rang <= cityCount && f.text(QStringLiteral("pays_a_voir")) != u"Fin") {
        const int rank = f.game().rang;
        const int asked = f.asked();
        QCOMPARE(f.text(QStringLiteral("question")),
                 QStringLiteral("Où est ") + QString::fromStdString(f.game().questions[asked]));
        QVERIFY(f.dot(asked)->isActive());
        int wrong = 0;
        for (int k = 1; k <= cityCount && !wrong; ++k)
            if (k != asked && f.dots()[k - 1] == u'b')
                wrong = k;
        if (rank % 9 == 4) {
            f.click(f.centreOf(QStringLiteral("boutonPasse")));
            passed << asked;
        } else if (rank % 5 == 2 && wrong && rank < cityCount) {
            f.click(f.inDot(wrong), rank % 2 ? Qt::LeftButton : Qt::RightButton);
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            ++errors;
            QCOMPARE(f.dots()[asked - 1], u'r');
            QVERIFY(f.label(QStringLiteral("lp%1").arg(asked))->isVisible());
        } else {
            f.click(f.inDot(asked));
            ++correct;
            QCOMPARE(f.dots()[asked - 1], u'g');
        }
        if (f.text(QStringLiteral("pays_a_voir")) != u"Fin")
            QCOMPARE(f.game().rang, rank + 1);
        QCOMPARE(f.text(QStringLiteral("Nbrerreur")), QString::number(errors));
        QCOMPARE(f.text(QStringLiteral("nbrreussi")), QString::number(correct));
    }
    QCOMPARE(correct + errors + passed.size(), cityCount);
    QCOMPARE(f.dots().count(u'g'), correct);
    QCOMPARE(f.dots().count(u'r'), errors);
    QCOMPARE(f.names().count(u'1'), errors);
    QCOMPARE(f.text(QStringLiteral("question")), QStringLiteral("Le jeu est terminé."));
    QCOMPARE(f.text(QStringLiteral("essai")), QStringLiteral("essai n°1"));
    QVERIFY(!f.button(QStringLiteral("boutonPasse"))->isEnabled());
    QVERIFY(!f.button(QStringLiteral("boutonVoir"))->isEnabled());
    const QString before = f.dots();
    for (int k : passed)
        f.click(f.inDot(k)); // every dot is inert now
    QCOMPARE(f.dots(), before);
    QCOMPARE(f.dot(1)->cursor().shape(), Qt::ArrowCursor);
}

void tst_MainWindow::revealWalkByClicking()
{
    // Catches a reveal walk that leaves dots clickable, hides names again, or does not end.
    WindowFixture f;
    QVERIFY(f.ready());
    f.start();
    const QPoint voir = f.centreOf(QStringLiteral("boutonVoir"));
    f.click(voir);
    // The city of the first rank is shown: its dot red and its name uncovered, no other.
    const int shown = f.game().ordre[1];
    QString expected(cityCount, u'b');
    expected[shown - 1] = u'r';
    QCOMPARE(f.dots(), expected);
    expected.fill(u'0');
    expected[shown - 1] = u'1';
    QCOMPARE(f.names(), expected);
    f.click(f.inDot(f.asked()));
    QCOMPARE(f.game().rang, 2);
    for (int i = 1; i < cityCount; ++i)
        f.click(voir);
    QCOMPARE(f.dots(), QString(cityCount, u'r'));
    QCOMPARE(f.names(), QString(cityCount, u'1'));
    QCOMPARE(f.text(QStringLiteral("Nbrerreur")), QStringLiteral("53"));
    QVERIFY(!f.label(QStringLiteral("pays_a_voir"))->isVisible());
    QVERIFY(!f.button(QStringLiteral("boutonVoir"))->isEnabled());
    QVERIFY(!f.button(QStringLiteral("boutonPasse"))->isEnabled());
    QCOMPARE(f.game().rang, cityCount + 1);
    f.start();
    QCOMPARE(f.dots(), QString(cityCount, u'b'));
    QCOMPARE(f.names(), QString(cityCount, u'0'));
    QVERIFY(f.dot(1)->isActive());
}

void tst_MainWindow::fermerClosesTheWindow()
{
    // Catches a close button that asks, waits, or leaves the window open during a game.
    WindowFixture f;
    QVERIFY(f.ready());
    f.start();
    f.click(f.centreOf(QStringLiteral("BitBtn1")));
    QVERIFY(!f.form->isVisible());
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
