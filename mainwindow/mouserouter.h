// MouseRouter: which control of the main window a mouse release belongs to.
//
// The window finds the topmost visible and enabled control under the pointer itself (Qt would
// give every release to the control of the first press) and tells the router of each press and
// release with that control; the router keeps what it must remember in between:
//  - a left press captures the mouse for the control under it: the left release goes to that
//    control wherever the pointer is by then, even outside the window;
//  - right and middle releases go to the control under the pointer at the moment of release,
//    unless the left button is still held after a press on a control: then they go to that
//    control too; over another window that lies above this one (another program's, say an
//    always-on-top one) they are that window's and reach nothing here, although the window
//    system, which gives every release to the window pressed, reports them here;
//  - a release whose press the window did not get (it began in another window) goes nowhere;
//  - a press while a popup menu is open only closes the menu: it is no click, and its release
//    goes nowhere either;
//  - the second press of a double-click is no new press; its left release is marked repeated,
//    so that the logo and the site's address do not click twice, while a dot answers again.
// What a release does on the control it reaches is the window's affair (TForm1).
#pragma once

#include <QObject>
#include <QPointer>

class MouseRouter
{
public:
    struct Press
    {
        Qt::MouseButton button = Qt::NoButton;
        bool doubleClick = false; // the second press of a double-click
        QObject *under = nullptr; // the control under the pointer, or nullptr
        bool menuOpen = false;    // a popup menu is open, which this press closes
    };
    // Returns false for a press that only closes a menu: it is not a click on the window.
    bool press(const Press &press);

    struct Release
    {
        Qt::MouseButton button = Qt::NoButton;
        Qt::MouseButtons held;    // the buttons still down after this release
        QObject *under = nullptr; // the control under the pointer, or nullptr (also outside)
        bool covered = false;     // another window lies above this one under the pointer
    };
    struct Delivery
    {
        QObject *control = nullptr; // where the release goes; nullptr: nowhere
        bool repeated = false;      // a left release ending the second press of a double-click
        bool openMenu = false;      // a right release on a control: the menu opens after it
    };
    Delivery release(const Release &release);

private:
    QPointer<QObject> m_leftPressed; // the control under the left press, while the button is held
    bool m_leftDouble = false;       // the left press held is the second of a double-click
    Qt::MouseButtons m_pressed;      // buttons whose press the window got and counted
};
