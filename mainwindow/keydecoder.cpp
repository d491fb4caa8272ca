/*
 * Turns a key press into one Decision by trying the named keys first, then the accelerator
 * letters, with NotHandled as the fallback. decode() picks only the direction of a focus move;
 * nextFocus() works out the button. RepeatDetector alone keeps state, the last release, so
 * released() must run before the next press is tested.
 */
#include "keydecoder.h"

namespace ormali::keys {

namespace {

Decision act(Action action)
{
    return {action};
}

} // namespace

Decision decode(const Key &key, const Buttons &buttons)
{
    // The keypad's Enter is Enter.
    const Qt::KeyboardModifiers mods = key.modifiers & ~Qt::KeypadModifier;
    // Also guards the index into enabled for Enter: a number out of range counts as the window
    // itself.
    const bool onButton = buttons.focused >= 0 && buttons.focused < buttonCount;
    const Qt::KeyboardModifiers tabBlockers =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

    switch (key.key) {
    case Qt::Key_F1:
        if (mods != Qt::NoModifier)
            return act(Action::NotHandled);
        // Held down, it opens the help once: each repeat would hand the file over again.
        return {key.autoRepeat ? Action::Swallow : Action::Help, -1, true};
    case Qt::Key_Menu:
        return act(Action::ContextMenu);
    case Qt::Key_Tab:
        if (mods & tabBlockers)
            return act(Action::NotHandled);
        return act(mods & Qt::ShiftModifier ? Action::FocusPrevious : Action::FocusNext);
    case Qt::Key_Backtab:
        if (mods & tabBlockers)
            return act(Action::NotHandled);
        return act(Action::FocusPrevious);
    case Qt::Key_Right:
    case Qt::Key_Down:
        return act(onButton ? Action::FocusNext : Action::Swallow);
    case Qt::Key_Left:
    case Qt::Key_Up:
        return act(onButton ? Action::FocusPrevious : Action::Swallow);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return act(onButton && buttons.enabled[std::size_t(buttons.focused)] ? Action::ClickFocused
                                                                             : Action::Swallow);
    case Qt::Key_Space:
        // The focused button presses itself and clicks on the key's release; the window itself
        // has nothing to click.
        return act(onButton ? Action::NotHandled : Action::Swallow);
    default:
        break;
    }

    // Letter 0 must stop here, since a button without an accelerator also holds 0 and would match.
    if (mods & (Qt::ControlModifier | Qt::MetaModifier) || key.letter == 0)
        return act(Action::NotHandled);
    for (int i = 0; i < buttonCount; ++i) {
        if (buttons.letters[std::size_t(i)] != key.letter)
            continue;
        // A disabled button ignores its letter, which is taken all the same.
        if (!buttons.enabled[std::size_t(i)])
            return {Action::Swallow, -1, true};
        return {Action::ClickButton, i, true};
    }
    return act(Action::NotHandled);
}

bool RepeatDetector::isRepeat(const Event &press) const
{
    if (press.autoRepeat)
        return true;
    // The test for 0 also covers the start, when m_lastRelease is still all zeros.
    return press.scanCode != 0 && press.scanCode == m_lastRelease.scanCode &&
           press.time == m_lastRelease.time;
}

void RepeatDetector::released(const Event &release)
{
    m_lastRelease = release;
}

int nextFocus(const std::array<bool, buttonCount> &enabled, int from, bool forward)
{
    // Starts just outside the row, so the first step lands on an end: -1 + 1 = 0 forward, 5 - 1 =
    // 4 backward.
    if (from < 0 || from >= buttonCount)
        from = forward ? -1 : buttonCount;
    for (int step = 1; step <= buttonCount; ++step) {
        // C++ remainders keep the sign, hence the added buttonCount: back from 0, -1 % 5 is -1,
        // plus 5 gives 4. The fifth step returns to a valid from, so a lone enabled button keeps
        // the focus.
        const int i = ((from + (forward ? step : -step)) % buttonCount + buttonCount) % buttonCount;
        if (enabled[std::size_t(i)])
            return i;
    }
    return -1;
}

} // namespace ormali::keys
