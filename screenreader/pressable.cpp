/*
 * Offers a control's click to assistive technology by asking the control's window for the handler;
 * listing the actions and running one both go through press(), so they follow the same answer.
 */
#include "pressable.h"

#include <QWidget>

PressableInterface::PressableInterface(QWidget *widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role)
{
}

std::function<void()> PressableInterface::press() const
{
    // Null when the window does not implement ClickActions. A window is refused too, being no
    // control of its own.
    auto *owner = dynamic_cast<ClickActions *>(widget()->window());
    if (!owner || widget()->isWindow())
        return {};
    return owner->clickAction(widget());
}

QStringList PressableInterface::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (press())
        names.prepend(pressAction());
    return names;
}

void PressableInterface::doAction(const QString &action)
{
    if (action != pressAction()) {
        QAccessibleWidget::doAction(action);
        return;
    }
    const std::function<void()> handler = press();
    if (handler && widget()->isVisible() && widget()->isEnabled())
        handler();
}

QStringList PressableInterface::keyBindingsForAction(const QString &action) const
{
    // No key is reported for the press action.
    if (action == pressAction())
        return {};
    return QAccessibleWidget::keyBindingsForAction(action);
}
