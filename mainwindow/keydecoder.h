// The main window's keyboard rules as pure functions: what a key does, given who has the focus
// and which buttons are enabled, told as one action. The window carries the action out (TForm1);
// the same decision serves Qt's two questions about a key: whether the window takes it before
// Qt looks for a shortcut (ShortcutOverride), and what the key press does.
//
// The rules: F1 without Shift, Ctrl or Alt opens the help, once however long it is held; the menu
// key opens the context menu; a button's accelerator letter, alone or with Alt or Shift but
// without Ctrl or Meta, clicks it, on every repeat while it is held, and a disabled button ignores
// its letter; the letters are Latin whatever the keyboard layout (keyletter.h); Tab and Shift+Tab
// move the focus over the enabled buttons and, while a button has the focus, so do the arrows;
// Enter clicks the focused button, Space is the focused button's own. While the window itself has
// the focus, Enter, Space and the arrows do nothing.
#pragma once

#include <Qt>

#include <array>
#include <cstdint>

namespace ormali::keys {

// The window's five buttons, in tab order.
inline constexpr int buttonCount = 5;

// What the window knows of its buttons when a key comes.
struct Buttons
{
    // The accelerator letter of each button, 'A' to 'Z', or 0 for none.
    std::array<char, buttonCount> letters{};
    std::array<bool, buttonCount> enabled{};
    // The button with the focus, 0 to buttonCount - 1, or -1 for the window itself.
    int focused = -1;
};

// One key as the window received it.
struct Key
{
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    // The Latin letter 'A' to 'Z' that the key stands for (keys::keyLetter), or 0: what the
    // accelerators are matched against.
    char letter = 0;
    // A key held down and repeated by the keyboard (RepeatDetector). Only F1 tells it from a
    // new press: the help opens once per press, while a held letter or Enter clicks its button
    // again on every repeat, as pressing it again would.
    bool autoRepeat = false;
};

enum class Action : std::uint8_t {
    NotHandled,    // the key is not the window's: Qt handles it as usual
    Swallow,       // the key is the window's, and does nothing
    Help,          // Aide1Click
    ContextMenu,   // the context menu at the window's top-left corner
    FocusNext,     // the focus to the next enabled button, wrapping around
    FocusPrevious, // the focus to the previous enabled button, wrapping around
    ClickFocused,  // click the button that has the focus
    ClickButton,   // click the button numbered button
};

struct Decision
{
    Action action = Action::NotHandled;
    int button = -1; // ClickButton: the button, in tab order
    // The window takes the key before Qt looks for a shortcut: Qt's own mnemonics would click
    // a button only with Alt, even a disabled one, and the menu's F1 would open the help twice.
    bool beforeShortcuts = false;
};

Decision decode(const Key &key, const Buttons &buttons);

// Tells a key held down and repeated by the keyboard from a new press.
//
// Qt marks the repeats (QKeyEvent::isAutoRepeat), but on X11 only when the repeat's press has
// already been read when Qt handles the release that the X server sends before it: of the 35
// presses of an F1 held for two seconds under Xvfb, Qt marked 16. The X server gives each
// repeat's release and press the same time stamp, which a hand that lifts a key and presses it
// again does not: a press of the key last released, at the very time of that release, is a
// repeat too. Events without a scan code (sent by the program itself or by tests) count by Qt's
// mark alone.
class RepeatDetector
{
public:
    struct Event
    {
        std::uint32_t scanCode = 0; // QKeyEvent::nativeScanCode(); 0 where unknown
        std::uint64_t time = 0;     // QKeyEvent::timestamp()
        bool autoRepeat = false;    // QKeyEvent::isAutoRepeat()
    };

    // Whether the press (or the ShortcutOverride that comes before it, which tells the same)
    // repeats a key held down. Changes nothing, so both get the same answer.
    bool isRepeat(const Event &press) const;
    // To be told of every key release of the window.
    void released(const Event &release);

private:
    Event m_lastRelease; // scanCode 0: none
};

// The button that Tab (forward) or Shift+Tab moves the focus to from button `from` (-1: the
// window itself, from which Tab goes to the first enabled button and Shift+Tab to the last),
// wrapping around; -1 when no button is enabled.
int nextFocus(const std::array<bool, buttonCount> &enabled, int from, bool forward);

} // namespace ormali::keys
