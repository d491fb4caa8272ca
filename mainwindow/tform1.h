// TForm1: the main window, a borderless 616 x 561 map of France on which the quiz is played.
//
// It builds every control at its place and in its stacking order from the layout's tables
// (layout.h: the map, the 53 dots and 53 name labels of the city catalogue, the legend, the
// counters and the five buttons), owns the quiz rules (game()) and carries out their board
// operations on those controls (WindowBoard), and hands the window's input to the rules'
// handlers:
//  - the mouse: every press and release of the window passes through eventFilter(), which
//    finds the topmost visible and enabled control under the pointer itself, so that labels
//    cover dots, and hidden labels and inactive dots let clicks through; MouseRouter decides
//    which control the release belongs to (a left press captures the mouse, right and middle
//    releases go to the control under the pointer), and a right release then opens the
//    context menu;
//  - the keyboard: keys::decode() tells what a key does (accelerator letters, Enter and Space
//    on the focused button, Tab and the arrows over the enabled buttons, F1 and the menu key),
//    the letters taken as Latin ones whatever the keyboard layout (keys::keyLetter), and held
//    keys told from new presses (keys::RepeatDetector);
//  - activation: FormActivate runs when the focus comes to this window from the program's
//    other window or from none, and before the click that activates it (ActivationTracker);
//    a screen reader then hears where the game stands (Announcer).
#pragma once

#include "game.h"
#include "keydecoder.h"
#include "mouserouter.h"
#include "pressable.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ActivationTracker;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPushButton;
class TForm2;
class WindowBoard;
namespace ormali {
class WindowPlacement;
namespace accessibility {
class Announcer;
}
} // namespace ormali

class TForm1 : public QWidget, public ClickActions
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The quiz rules and their state, for the window's own handlers and for tests.
    ormali::Game &game();

    // The About window that the logo and "à propos..." show; may stay unset.
    void setAboutWindow(TForm2 *form2);

    // The one-item context menu "Aide" (PopupMenu1).
    QMenu *popupMenu() const { return m_popupMenu; }

    // What a screen reader hears of the game.
    ormali::accessibility::Announcer *announcer() const { return m_announcer; }

    // Handlers of the About window and the desktop links.
    void LogoClick();    // left click on the emblem: show the About window
    void Button1Click(); // "à propos...": show the About window
    void Aide1Click();   // menu item "Aide" or F1: open the help file
    void Label4Click();  // left click on the site address: open the web site

    // The left clicks of the logo and of the site address: LogoClick and Label4Click. (A dot's
    // release, of any button, is an answer: spMouseUp.)
    std::function<void()> clickAction(const QWidget *control) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildControls();
    void bindEvents();

    // Mouse delivery.
    QWidget *controlAt(QPoint pos) const;
    void mousePressed(QMouseEvent *event);
    void mouseReleased(QMouseEvent *event);
    void deliverRelease(QWidget *control, Qt::MouseButton button, bool repeated, QPoint pos);
    void openPopupMenu(QPoint globalPos);

    // Keyboard.
    ormali::keys::Decision decideKey(const QKeyEvent *event) const;
    bool keyPressed(const ormali::keys::Decision &decision);
    void moveFocus(bool forward);

    std::unique_ptr<WindowBoard> m_board;
    std::unique_ptr<ormali::Game> m_game;
    ActivationTracker *m_activation = nullptr;
    ormali::WindowPlacement *m_placement = nullptr;
    ormali::accessibility::Announcer *m_announcer = nullptr;
    QMenu *m_popupMenu = nullptr;
    QList<QPushButton *> m_tabOrder; // the buttons, keys::buttonCount of them
    QPointer<TForm2> m_form2;
    MouseRouter m_mouse;
    ormali::keys::RepeatDetector m_repeats;
};
