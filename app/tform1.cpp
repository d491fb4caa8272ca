#include "tform1.h"

#include "activation.h"
#include "appearance.h"
#include "controls.h"
#include "desktop.h"
#include "placement.h"
#include "tform2.h"
#include "windowboard.h"
#include "windowsystem.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include <array>

using ormali::TextSize;

namespace {

const QColor blue(0, 0, 255);
const QColor lime(0, 255, 0);
const QColor red(255, 0, 0);
const QColor yellow(255, 255, 0);
const QColor navy(0, 0, 128);
const QColor white(255, 255, 255);

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The dots of cities 1 to 39 lie in number order, except where boxes overlap: 21 lies above
// 22, 3 above 21, and 28 above 33.
constexpr std::array<int, 39> lowerDots{1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                        15, 16, 17, 18, 19, 20, 22, 21, 3,  23, 24, 25, 26,
                                        27, 29, 30, 31, 32, 33, 28, 34, 35, 36, 37, 38, 39};

// The close glyph of "&Fermer": an open door in its frame, drawn for both densities.
QIcon doorIcon()
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(16 * scale, 16 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing, scale > 1);
        // Frame and the dark doorway.
        p.setPen(QPen(QColor(64, 64, 64), 1));
        p.setBrush(QColor(40, 40, 40));
        p.drawRect(QRectF(6.5, 1.5, 7, 13));
        // The door, swung open towards the viewer.
        p.setBrush(QColor(196, 148, 60));
        p.setPen(QPen(QColor(110, 70, 20), 1));
        const QPointF door[] = {{6.5, 1.5}, {2.5, 3.5}, {2.5, 15.5}, {6.5, 14.5}};
        p.drawPolygon(door, 4);
        // Its knob.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 220, 90));
        p.drawEllipse(QRectF(3.5, 8.0, 1.6, 1.6));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPushButton *makeButton(const QString &name, QRect geometry, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Text colour of an enabled button; a disabled one keeps the style's grey.
void setButtonTextColour(QPushButton *button, QColor colour)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, colour);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, colour);
    button->setPalette(palette);
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form1"));
    // The caption is not drawn; the task bar shows the program's name.
    setWindowTitle(QStringLiteral("Ormali"));
    setFixedSize(616, 561);
    // At (100, 5), or as near as the usable part of the screen allows.
    m_placement = new ormali::WindowPlacement(this, QPoint(100, 5));
    QPalette background = palette();
    background.setColor(QPalette::Window, blue);
    setPalette(background);
    setAutoFillBackground(true);
    // The window itself takes the focus only when asked (see WindowBoard::setEnabled); a click
    // on the map leaves the focus where it is.
    setFocusPolicy(Qt::NoFocus);

    buildControls();
    m_board = std::make_unique<WindowBoard>(this);
    m_game = std::make_unique<ormali::Game>(*m_board);
    bindEvents();
}

TForm1::~TForm1() = default;

ormali::Game &TForm1::game()
{
    return *m_game;
}

void TForm1::setAboutWindow(TForm2 *form2)
{
    m_form2 = form2;
    if (!form2)
        return;
    // Over the main window's middle, wherever that goes: (245, 146) for a window at (100, 5).
    m_placement->setCompanion(form2, QPoint(145, 141));
    ormali::attachAboutWindow(form2, this);
}

void TForm1::buildControls()
{
    // Created from the bottom of the stack to its top: a later sibling lies above an earlier
    // one, and the one on top is the one a click reaches.
    new Picture(QStringLiteral("Europe"), QRect(0, -1, 778, 564),
                QStringLiteral(":/assets/map.png"), QStringLiteral(":/assets/map@2x.png"), this);

    auto makeDot = [this](int k) {
        const ormali::City &c = ormali::city(k);
        new CircleShape(QString::fromStdString(ormali::dotName(k)), QPoint(c.dotLeft, c.dotTop),
                        blue, this);
    };
    auto makeName = [this](int k) {
        const ormali::City &c = ormali::city(k);
        auto *label = new TextLabel(QString::fromStdString(ormali::labelName(k)),
                                    QPoint(c.labelLeft, c.labelTop), fromView(c.name),
                                    TextSize::Small, false, blue, this, c.labelWidth);
        label->setBackground(white);
    };
    auto makeLabel = [this](const char *name, QPoint pos, const QString &text, QColor colour,
                            bool visible, TextSize size = TextSize::Small) {
        auto *label = new TextLabel(QString::fromLatin1(name), pos, text, size, true, colour, this);
        label->setVisible(visible);
        return label;
    };
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);

    for (int k : lowerDots)
        makeDot(k);

    makeLabel("question", {4, 342}, QStringLiteral("Europe"), blue, false, TextSize::Large);
    makeLabel("messageerreur", {4, 514}, QStringLiteral("Nombre d'erreurs : "), red, false);
    makeLabel("Nbrerreur", {113, 514}, QStringLiteral("0"), red, false);
    auto *logo = new Picture(QStringLiteral("Logo"), QRect(6, 423, 32, 32),
                             QStringLiteral(":/assets/logo.png"), QString(), this);
    logo->setCursor(Qt::PointingHandCursor);
    makeLabel("pays_a_voir", {505, 41}, QString(), windowText, false)->setBackground(yellow);
    new CircleShape(QStringLiteral("Shape1"), {219, 543}, blue, this);
    makeLabel("Label1", {0, 543}, QStringLiteral(" Pour répondre, cliquer sur les points "), navy,
              false);
    new CircleShape(QStringLiteral("Shape2"), {233, 543}, yellow, this);
    makeLabel("Label2", {22, 79}, QStringLiteral(" bonne réponse "), navy, true);
    new CircleShape(QStringLiteral("Shape3"), {10, 77}, lime, this);
    new CircleShape(QStringLiteral("Shape4"), {11, 63}, red, this);
    makeLabel("Label3", {23, 64}, QStringLiteral(" réponse donnée par l'ordinateur "), navy, true);

    for (int k = 1; k <= 39; ++k)
        makeName(k);
    makeLabel("essai", {5, 496}, QStringLiteral("essai n°"), red, true, TextSize::Medium);
    for (int k = 40; k <= 51; ++k)
        makeName(k);
    for (int k = 40; k <= 51; ++k)
        makeDot(k);
    makeName(52);
    makeName(53);
    makeDot(53);
    makeDot(52);

    makeLabel("messagereussi", {4, 530}, QStringLiteral("Nombre de bonnes réponses : "), red,
              false);
    makeLabel("nbrreussi", {177, 530}, QStringLiteral("0"), red, false);
    makeLabel("Label4", {6, 407}, ormali::desktop::siteAddress(), windowText, true)
        ->setCursor(Qt::PointingHandCursor);

    // The buttons lie above everything; their tab order is their order here.
    auto *start = makeButton(QStringLiteral("re_commencer"), {1, 4, 88, 25},
                             QStringLiteral("&Commencer"), this);
    auto *pass = makeButton(QStringLiteral("boutonPasse"), {1, 34, 88, 25},
                            QStringLiteral("Je &passe"), this);
    setButtonTextColour(pass, yellow);
    pass->setEnabled(false);
    auto *reveal =
        makeButton(QStringLiteral("boutonVoir"), {491, 7, 107, 25}, QStringLiteral("&Voir"), this);
    reveal->setEnabled(false);
    auto *close =
        makeButton(QStringLiteral("BitBtn1"), {7, 279, 75, 25}, QStringLiteral("&Fermer"), this);
    close->setIcon(doorIcon());
    auto *about = makeButton(QStringLiteral("Button1"), {7, 309, 75, 25},
                             QStringLiteral("à propos..."), this);
    setButtonTextColour(about, blue);
    m_tabOrder = {start, pass, reveal, close, about};
    for (int i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
    start->setFocus(Qt::OtherFocusReason);

    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    auto *help = m_popupMenu->addAction(QStringLiteral("Aide"));
    help->setObjectName(QStringLiteral("Aide1"));
    // Shown right-aligned in the menu; the key itself is handled by the window (plain F1 only).
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WidgetShortcut);
}

void TForm1::bindEvents()
{
    auto button = [this](const char *name) {
        return findChild<QPushButton *>(QString::fromLatin1(name));
    };
    connect(button("re_commencer"), &QPushButton::clicked, this, [this] {
        m_game->re_commencerClick();
        // A start changes up to 106 controls all over the map. Their boxes together make a
        // region of a hundred rectangles that costs Qt three times as much to repaint as the
        // whole window, which contains them all: the window is repainted once instead.
        update();
    });
    connect(button("boutonPasse"), &QPushButton::clicked, this,
            [this] { m_game->boutonPasseClick(); });
    connect(button("boutonVoir"), &QPushButton::clicked, this,
            [this] { m_game->boutonVoirClick(); });
    // Closing the main window ends the program, whatever the state of a game.
    connect(button("BitBtn1"), &QPushButton::clicked, this, &QWidget::close);
    connect(button("Button1"), &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(m_popupMenu->actions().constFirst(), &QAction::triggered, this, &TForm1::Aide1Click);

    for (QPushButton *b : std::as_const(m_tabOrder))
        b->installEventFilter(this);
    installEventFilter(this);

    // Every press and release of the window passes the window handle first.
    create();
    windowHandle()->installEventFilter(this);
    m_activation = new ActivationTracker(
        windowHandle(), [this] { m_game->FormActivate(); }, this);
}

void TForm1::LogoClick()
{
    if (m_form2)
        m_form2->showAbout();
}

void TForm1::Button1Click()
{
    if (m_form2)
        m_form2->showAbout();
}

void TForm1::Aide1Click()
{
    ormali::desktop::open(ormali::desktop::helpFile());
}

void TForm1::Label4Click()
{
    ormali::desktop::open(QUrl(ormali::desktop::siteAddress()));
}

// ---- Mouse ----------------------------------------------------------------------------------

QWidget *TForm1::controlAt(QPoint pos) const
{
    if (!rect().contains(pos))
        return nullptr;
    const QObjectList &stack = children(); // bottom first
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        auto *w = qobject_cast<QWidget *>(*it);
        if (!w || w->isWindow() || w->isHidden() || !w->isEnabled() ||
            w->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        if (w->geometry().contains(pos))
            return w;
    }
    return nullptr;
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            mousePressed(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseButtonRelease:
            mouseReleased(static_cast<QMouseEvent *>(event));
            break;
        default:
            break;
        }
        // Qt goes on delivering the event as usual: the buttons press and click themselves.
        return false;
    }
    if (event->type() == QEvent::Shortcut && m_tabOrder.contains(watched)) {
        // Qt's own mnemonic of a button: the window handles the accelerators itself (keyPressed)
        // and takes their keys before Qt looks for a shortcut, so this comes only while another
        // widget, the open context menu, holds the keyboard. The key is the menu's then; Qt
        // would click the button a tenth of a second later, even once it is disabled.
        return true;
    }
    if (watched == this || m_tabOrder.contains(watched)) {
        if (event->type() == QEvent::ShortcutOverride) {
            // Taking the key here keeps Qt's own mnemonics and the menu's F1 from acting on it:
            // the window handles it as a key press.
            auto *key = static_cast<QKeyEvent *>(event);
            if (isHandledKey(key)) {
                key->accept();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            return keyPressed(static_cast<QKeyEvent *>(event));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::mousePressed(QMouseEvent *event)
{
    // A press that only closes the open menu is not a click on the window.
    if (QApplication::activePopupWidget())
        return;
    m_activation->mainWindowPressed();
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The second press of a double-click: already counted by its own press event.
        m_leftDouble = event->button() == Qt::LeftButton;
        return;
    }
    m_pressed |= event->button();
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = controlAt(event->position().toPoint());
        m_leftDouble = false;
    }
}

void TForm1::mouseReleased(QMouseEvent *event)
{
    const Qt::MouseButton button = event->button();
    if (!(m_pressed & button))
        return;
    m_pressed &= ~button;
    const QPoint pos = event->position().toPoint();
    if (button == Qt::LeftButton) {
        QWidget *control = m_leftPressed;
        m_leftPressed = nullptr;
        deliverRelease(control, button, pos);
        return;
    }
    if (button != Qt::RightButton && button != Qt::MiddleButton)
        return;
    // While the left button holds a control captured, the other buttons report to it too.
    const bool captured = (event->buttons() & Qt::LeftButton) && m_leftPressed;
    QWidget *control = captured ? m_leftPressed.data() : controlAt(pos);
    deliverRelease(control, button, pos);
    if (button == Qt::RightButton && control)
        openPopupMenu(event->globalPosition().toPoint());
}

void TForm1::deliverRelease(QWidget *control, Qt::MouseButton button, QPoint pos)
{
    if (!control || !control->isEnabled())
        return;
    const QString name = control->objectName();
    if (qobject_cast<CircleShape *>(control) && name.startsWith(QLatin1String("sp"))) {
        // Any button, anywhere: a dot's release is an answer.
        m_game->spMouseUp(name.toStdString());
        return;
    }
    // The logo and the site address click on the left button released inside them; the second
    // click of a double-click does not count again.
    if (button != Qt::LeftButton || m_leftDouble || !control->geometry().contains(pos))
        return;
    if (name == QLatin1String("Logo"))
        LogoClick();
    else if (name == QLatin1String("Label4"))
        Label4Click();
}

void TForm1::openPopupMenu(QPoint globalPos)
{
    m_popupMenu->popup(globalPos);
}

void TForm1::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt asks for the menu on the right press; the window opens it on the release instead
    // (mouseReleased), and on the menu key (keyPressed).
    event->accept();
}

// ---- Keyboard -------------------------------------------------------------------------------

QAbstractButton *TForm1::buttonForLetter(int key) const
{
    if (key < Qt::Key_A || key > Qt::Key_Z)
        return nullptr;
    for (QPushButton *b : m_tabOrder) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(b->text());
        if (!mnemonic.isEmpty() && mnemonic[0].key() == key)
            return b;
    }
    return nullptr;
}

bool TForm1::isHandledKey(const QKeyEvent *event) const
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F1)
        return mods == Qt::NoModifier;
    if (mods & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    return buttonForLetter(event->key()) != nullptr;
}

bool TForm1::keyPressed(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    auto *focusButton = qobject_cast<QPushButton *>(focusWidget());
    if (focusButton && !m_tabOrder.contains(focusButton))
        focusButton = nullptr;

    switch (event->key()) {
    case Qt::Key_F1:
        if (mods != Qt::NoModifier)
            return false;
        Aide1Click();
        return true;
    case Qt::Key_Menu:
        openPopupMenu(mapToGlobal(QPoint(0, 0)));
        return true;
    case Qt::Key_Tab:
        if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        moveFocus(!(mods & Qt::ShiftModifier));
        return true;
    case Qt::Key_Backtab:
        if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        moveFocus(false);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (focusButton)
            moveFocus(true);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (focusButton)
            moveFocus(false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusButton && focusButton->isEnabled())
            focusButton->click();
        return true;
    case Qt::Key_Space:
        // The focused button presses itself and clicks on the key's release; the window
        // itself has nothing to click.
        return !focusButton;
    default:
        break;
    }

    if (mods & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    if (QAbstractButton *b = buttonForLetter(event->key())) {
        // A disabled button ignores its letter.
        if (b->isEnabled())
            b->click();
        return true;
    }
    return false;
}

void TForm1::moveFocus(bool forward)
{
    const int count = int(m_tabOrder.size());
    int from = m_tabOrder.indexOf(qobject_cast<QPushButton *>(focusWidget()));
    if (from < 0) // the window itself: Tab goes to the first enabled button, Shift+Tab to the last
        from = forward ? -1 : count;
    for (int step = 1; step <= count; ++step) {
        const int i = ((from + (forward ? step : -step)) % count + count) % count;
        if (m_tabOrder[i]->isEnabled()) {
            m_tabOrder[i]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}
