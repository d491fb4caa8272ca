#include "tform1.h"

#include "accessibility.h"
#include "activation.h"
#include "announcer.h"
#include "appearance.h"
#include "colours.h"
#include "controls.h"
#include "coveringwindow.h"
#include "handoffs.h"
#include "keyletter.h"
#include "layout.h"
#include "placement.h"
#include "qtext.h"
#include "screenreader.h"
#include "tform2.h"
#include "windowboard.h"
#include "windowsystem.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include <algorithm>

namespace layout = ormali::layout;
namespace keys = ormali::keys;

namespace {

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

// Text colour of an enabled button; a disabled one keeps the style's grey.
void setButtonTextColour(QPushButton *button, QColor colour)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, colour);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, colour);
    button->setPalette(palette);
}

// City k's dot and name label, at the catalogue's places.
void makeDot(int k, QWidget *window)
{
    const ormali::City &c = ormali::city(k);
    new CircleShape(ormali::toQString(ormali::dotName(k)), QPoint(c.dotLeft, c.dotTop),
                    ormali::colours::blue, window);
}

void makeName(int k, QWidget *window)
{
    const ormali::City &c = ormali::city(k);
    auto *label =
        new TextLabel(ormali::toQString(ormali::labelName(k)), QPoint(c.labelLeft, c.labelTop),
                      ormali::toQString(c.name), ormali::TextSize::Small, false,
                      ormali::colours::blue, window, c.labelWidth);
    label->setBackground(ormali::colours::white);
}

// A control of the layout's table, as its row says.
QWidget *makeControl(const layout::FixedControl &row, QWidget *window)
{
    QWidget *control = nullptr;
    switch (row.kind) {
    case layout::Kind::Picture:
        control = new Picture(row.name, row.geometry, row.picture, row.picture2x, window);
        break;
    case layout::Kind::Circle:
        control = new CircleShape(row.name, row.geometry.topLeft(), row.colour, window);
        break;
    case layout::Kind::Label: {
        // No colour of its own: the window's text colour, which is fixed, whatever the desktop.
        const QColor colour =
            row.colour.isValid() ? row.colour : window->palette().color(QPalette::WindowText);
        auto *label = new TextLabel(row.name, row.geometry.topLeft(), row.text, row.textSize,
                                    row.bold, colour, window);
        if (row.background.isValid())
            label->setBackground(row.background);
        control = label;
        break;
    }
    case layout::Kind::Button: {
        auto *button = new QPushButton(row.text, window);
        button->setObjectName(row.name);
        button->setGeometry(row.geometry);
        button->setFocusPolicy(Qt::StrongFocus);
        if (row.colour.isValid())
            setButtonTextColour(button, row.colour);
        if (row.closeGlyph)
            button->setIcon(doorIcon());
        control = button;
        break;
    }
    }
    if (row.hand)
        control->setCursor(Qt::PointingHandCursor);
    if (!row.accessibleName.isEmpty())
        control->setAccessibleName(row.accessibleName);
    if (!row.accessibleDescription.isEmpty())
        control->setAccessibleDescription(row.accessibleDescription);
    control->setVisible(row.visible);
    control->setEnabled(row.enabled);
    return control;
}

std::array<bool, keys::buttonCount> buttonsEnabled(const QList<QPushButton *> &buttons)
{
    std::array<bool, keys::buttonCount> enabled{};
    for (int i = 0; i < keys::buttonCount && i < buttons.size(); ++i)
        enabled[std::size_t(i)] = buttons[i]->isEnabled();
    return enabled;
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // Before the first control: a screen reader may describe each control from its making on.
    ormali::accessibility::install();
    ormali::accessibility::watchScreenReaders();
    setObjectName(QStringLiteral("Form1"));
    // The caption is not drawn; the task bar shows the program's name.
    setWindowTitle(QStringLiteral("Ormali"));
    setFixedSize(layout::windowSize);
    // At (100, 5), or as near as the usable part of the screen allows.
    m_placement = new ormali::WindowPlacement(this, layout::windowPos);
    ormali::setFixedLook(this, ormali::colours::blue);
    setAutoFillBackground(true);
    // The window itself takes the focus only when asked (see WindowBoard::setEnabled); a click
    // on the map leaves the focus where it is.
    setFocusPolicy(Qt::NoFocus);

    buildControls();
    m_announcer = new ormali::accessibility::Announcer(this);
    m_board = std::make_unique<WindowBoard>(this, *m_announcer);
    m_game = std::make_unique<ormali::Game>(*m_board);
    bindEvents();
}

TForm1::~TForm1()
{
    // The activation tracker calls into the game, which goes with the members, before the
    // window's children: it must not hear of a focus change from then on.
    delete m_activation;
    m_activation = nullptr;
}

ormali::Game &TForm1::game()
{
    return *m_game;
}

void TForm1::setAboutWindow(TForm2 *form2)
{
    m_form2 = form2;
    if (!form2)
        return;
    // Over the main window's middle, wherever that goes.
    m_placement->setCompanion(form2, layout::aboutPos - layout::windowPos);
    ormali::attachAboutWindow(form2, this);
}

void TForm1::buildControls()
{
    // Created from the bottom of the stack to its top: a later sibling lies above an earlier
    // one, and the one on top is the one a click reaches.
    for (const layout::Slot &slot : layout::stackingOrder()) {
        switch (slot.kind) {
        case layout::Layer::Dots:
            makeDot(slot.city, this);
            break;
        case layout::Layer::Names:
            makeName(slot.city, this);
            break;
        case layout::Layer::Fixed:
            if (auto *button = qobject_cast<QPushButton *>(makeControl(*slot.control, this)))
                m_tabOrder.append(button);
            break;
        }
    }

    std::stable_sort(m_tabOrder.begin(), m_tabOrder.end(), [](QPushButton *a, QPushButton *b) {
        return layout::fixedControl(a->objectName()).tabPosition <
               layout::fixedControl(b->objectName()).tabPosition;
    });
    Q_ASSERT(m_tabOrder.size() == keys::buttonCount);
    for (int i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
    // The focus starts on the first enabled button in tab order, "&Commencer".
    const std::array<bool, keys::buttonCount> enabled = buttonsEnabled(m_tabOrder);
    if (const int first = keys::nextFocus(enabled, -1, true); first >= 0)
        m_tabOrder[first]->setFocus(Qt::OtherFocusReason);

    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    m_popupMenu->setAccessibleName(QStringLiteral("Menu contextuel"));
    ormali::setFixedLook(m_popupMenu);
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
        windowHandle(),
        [this] {
            m_game->FormActivate();
            // Back from the About window: where the game stands, after the window's activation,
            // which a screen reader announces first.
            m_announcer->sayAgain();
        },
        this);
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
    QDesktopServices::openUrl(ormali::desktop::helpFile()); // empty: nothing to open
}

void TForm1::Label4Click()
{
    QDesktopServices::openUrl(QUrl(ormali::desktop::siteAddress()));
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
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            m_repeats.released({key->nativeScanCode(), key->timestamp(), key->isAutoRepeat()});
        } else if (event->type() == QEvent::ShortcutOverride) {
            // Taking the key here keeps Qt's own mnemonics and the menu's F1 from acting on it:
            // the window handles it as a key press.
            auto *key = static_cast<QKeyEvent *>(event);
            if (decideKey(key).beforeShortcuts) {
                key->accept();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            return keyPressed(decideKey(static_cast<QKeyEvent *>(event)));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::mousePressed(QMouseEvent *event)
{
    const bool click = m_mouse.press({
        .button = event->button(),
        .doubleClick = event->type() == QEvent::MouseButtonDblClick,
        .under = controlAt(event->position().toPoint()),
        .menuOpen = QApplication::activePopupWidget() != nullptr,
    });
    if (click)
        m_activation->mainWindowPressed();
}

void TForm1::mouseReleased(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    // Only a right or middle release goes by what lies under the pointer. Asking the window
    // system costs a round trip to the X server, which a left click, an answer, is spared.
    const bool byPointer = button == Qt::RightButton || button == Qt::MiddleButton;
    const MouseRouter::Delivery delivery = m_mouse.release({
        .button = button,
        .held = event->buttons(),
        .under = controlAt(pos),
        .covered = byPointer && rect().contains(pos) && ormali::coveredAt(this, pos),
    });
    deliverRelease(qobject_cast<QWidget *>(delivery.control), button, delivery.repeated, pos);
    if (delivery.openMenu)
        openPopupMenu(event->globalPosition().toPoint());
}

void TForm1::deliverRelease(QWidget *control, Qt::MouseButton button, bool repeated, QPoint pos)
{
    if (!control || !control->isEnabled())
        return;
    if (auto *circle = qobject_cast<CircleShape *>(control); circle && circle->isCityDot()) {
        // Any button, anywhere: a dot's release is an answer, unless the dot went inactive
        // since the press that captured the mouse.
        if (circle->isActive())
            m_game->spMouseUp(circle->objectName().toStdString());
        return;
    }
    // The logo and the site address click on the left button released inside them; the second
    // click of a double-click does not count again.
    if (button != Qt::LeftButton || repeated || !control->geometry().contains(pos))
        return;
    if (const std::function<void()> click = clickAction(control))
        click();
}

std::function<void()> TForm1::clickAction(const QWidget *control)
{
    if (!control || control->parentWidget() != this)
        return {};
    const QString name = control->objectName();
    if (name == QLatin1String("Logo"))
        return [this] { LogoClick(); };
    if (name == QLatin1String("Label4"))
        return [this] { Label4Click(); };
    return {};
}

namespace {

// Calls f once window has the focus, after Qt has told a screen reader which window is active:
// what f tells it then is not undone by that.
void onceFocused(QWindow *window, QObject *context, std::function<void()> f)
{
    if (QGuiApplication::focusWindow() == window) {
        QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
        return;
    }
    QObject::connect(
        qGuiApp, &QGuiApplication::focusWindowChanged, context, std::move(f),
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

} // namespace

void TForm1::openPopupMenu(QPoint globalPos)
{
    m_popupMenu->popup(globalPos);
    if (!ormali::accessibility::screenReaderListens())
        return;
    // A screen reader hears of a menu by its item that takes the focus, and of the way back by
    // the control that has it again. Qt tells it that the main window is active both times,
    // once the focus has moved: each comes after that, or the screen reader would be left on the
    // window alone.
    QMenu *menu = m_popupMenu;
    onceFocused(menu->windowHandle(), menu, [menu] {
        if (menu->isVisible() && !menu->activeAction())
            menu->setActiveAction(menu->actions().constFirst());
    });
    connect(
        menu, &QMenu::aboutToHide, this,
        [this] {
            onceFocused(windowHandle(), this, [this] {
                if (QWidget *control = focusWidget()) {
                    QAccessibleEvent focus(control, QAccessible::Focus);
                    QAccessible::updateAccessibility(&focus);
                }
            });
        },
        Qt::SingleShotConnection);
}

void TForm1::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt asks for the menu on the right press; the window opens it on the release instead
    // (mouseReleased), and on the menu key (keyPressed).
    event->accept();
}

// ---- Keyboard -------------------------------------------------------------------------------

keys::Decision TForm1::decideKey(const QKeyEvent *event) const
{
    keys::Buttons buttons;
    buttons.enabled = buttonsEnabled(m_tabOrder);
    for (int i = 0; i < keys::buttonCount; ++i) {
        // The letter after the "&" of the button's text as it is now ("Re&commencer" too).
        const QKeySequence mnemonic = QKeySequence::mnemonic(m_tabOrder[i]->text());
        buttons.letters[std::size_t(i)] =
            mnemonic.isEmpty() ? 0 : keys::latinLetter(mnemonic[0].key());
    }
    buttons.focused = int(m_tabOrder.indexOf(qobject_cast<QPushButton *>(focusWidget())));
    return keys::decode({.key = event->key(),
                         .modifiers = event->modifiers(),
                         .letter = keys::keyLetter(event->key(), event->nativeScanCode(),
                                                   ormali::onX11() || ormali::onWayland()),
                         .autoRepeat = m_repeats.isRepeat(
                             {event->nativeScanCode(), event->timestamp(), event->isAutoRepeat()})},
                        buttons);
}

bool TForm1::keyPressed(const keys::Decision &decision)
{
    switch (decision.action) {
    case keys::Action::NotHandled:
        return false;
    case keys::Action::Swallow:
        break;
    case keys::Action::Help:
        Aide1Click();
        break;
    case keys::Action::ContextMenu:
        openPopupMenu(mapToGlobal(QPoint(0, 0)));
        break;
    case keys::Action::FocusNext:
    case keys::Action::FocusPrevious:
        moveFocus(decision.action == keys::Action::FocusNext);
        break;
    case keys::Action::ClickFocused:
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget()))
            focused->click();
        break;
    case keys::Action::ClickButton:
        // An accelerator clicks its button without taking the focus.
        m_tabOrder[decision.button]->click();
        break;
    }
    return true;
}

void TForm1::moveFocus(bool forward)
{
    const int from = int(m_tabOrder.indexOf(qobject_cast<QPushButton *>(focusWidget())));
    const int to = keys::nextFocus(buttonsEnabled(m_tabOrder), from, forward);
    if (to >= 0)
        m_tabOrder[to]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}
