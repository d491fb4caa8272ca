/*
 * Adds a press action to a widget's accessible interface whenever press() returns a handler, and
 * leaves the other actions to QAccessibleWidget.
 */
#include "pressable.h"

#include <QWidget>

PressableInterface::PressableInterface(QWidget *widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role)
{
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
    // One copy serves the test and the call; with an empty one the action does nothing.
    const std::function<void()> handler = press();
    if (handler && widget()->isVisible() && widget()->isEnabled())
        handler();
}

QStringList PressableInterface::keyBindingsForAction(const QString &action) const
{
    if (action == pressAction())
        return {};
    return QAccessibleWidget::keyBindingsForAction(action);
}
