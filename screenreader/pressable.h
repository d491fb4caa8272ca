// What a left click on a control does, asked of the window that owns the control, by the mouse
// and by a screen reader alike.
//
// ClickActions is the window's side: each window of the program that has controls acting on a
// left click (the main window's logo and site address, the About window's two links) says what
// a click on each does, and its own mouse handling runs that. PressableInterface is the screen
// reader's side: the interface of such a control, with a "press" action that runs the same.
#pragma once

#include <QAccessibleWidget>

#include <functional>

class ClickActions
{
public:
    // What a left click on control, one of the window's own, does; an empty function for a
    // control on which a left click does nothing.
    virtual std::function<void()> clickAction(const QWidget *control) = 0;

protected:
    ~ClickActions() = default;
};

// A control that acts on a left click but is none of Qt's buttons: a role, and a "press"
// action that runs what the control's window says a click does. The action is asked for at
// each use rather than when the interface is made: Qt makes a control's interface the first
// time anything asks for it, which may be before the control has its name, and keeps that
// interface as long as the control lives.
class PressableInterface : public QAccessibleWidget
{
public:
    explicit PressableInterface(QWidget *widget, QAccessible::Role role = QAccessible::Client);

    // "press" first when a click on the control does something, then Qt's own.
    QStringList actionNames() const override;
    // "press" does what a click does, and only when a click could reach the control: while it
    // is shown and enabled.
    void doAction(const QString &action) override;
    QStringList keyBindingsForAction(const QString &action) const override;

protected:
    // What a left click on the control does, as its window says (ClickActions); an empty
    // function when it does nothing, or when its window says nothing of its controls.
    std::function<void()> press() const;
};
