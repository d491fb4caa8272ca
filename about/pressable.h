// PressableInterface: what a screen reader is told of a control that acts on a left click but
// is none of Qt's buttons (the About window's two links, the main window's logo and site
// address): a role, and a "press" action that runs the handler the click runs.
//
// The handler is asked for at each use rather than given when the interface is made: Qt makes a
// control's interface the first time anything asks for it, which may be before the control has
// its name, and keeps that interface as long as the control lives.
#pragma once

#include <QAccessibleWidget>

#include <functional>

class PressableInterface : public QAccessibleWidget
{
public:
    explicit PressableInterface(QWidget *widget, QAccessible::Role role = QAccessible::Client);

    // "press" first when the control has a handler, then Qt's own.
    QStringList actionNames() const override;
    // "press" runs the handler, as a click on the control does, and only when a click could
    // reach the control: while it is shown and enabled.
    void doAction(const QString &action) override;
    QStringList keyBindingsForAction(const QString &action) const override;

protected:
    // The handler of a left click on the control; an empty function when the control does
    // nothing on a click.
    virtual std::function<void()> press() const = 0;
};
