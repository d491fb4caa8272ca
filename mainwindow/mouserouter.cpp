#include "mouserouter.h"

bool MouseRouter::press(const Press &press)
{
    // A press that only closes the open menu is not a click on the window.
    if (press.menuOpen)
        return false;
    if (press.doubleClick) {
        // The second press of a double-click: already counted by its own press event.
        m_leftDouble = press.button == Qt::LeftButton;
        return true;
    }
    m_pressed |= press.button;
    if (press.button == Qt::LeftButton) {
        m_leftPressed = press.under;
        m_leftDouble = false;
    }
    return true;
}

MouseRouter::Delivery MouseRouter::release(const Release &release)
{
    const Qt::MouseButton button = release.button;
    if (!(m_pressed & button))
        return {};
    m_pressed &= ~button;
    if (button == Qt::LeftButton) {
        QObject *control = m_leftPressed;
        m_leftPressed = nullptr;
        return {control, m_leftDouble, false};
    }
    if (button != Qt::RightButton && button != Qt::MiddleButton)
        return {};
    // While the left button holds a control captured, the other buttons report to it too,
    // wherever the pointer is; otherwise a release over a window above this one is that window's.
    const bool captured = (release.held & Qt::LeftButton) && m_leftPressed;
    if (!captured && release.covered)
        return {};
    QObject *control = captured ? m_leftPressed.data() : release.under;
    return {control, false, button == Qt::RightButton && control};
}
