// ActivationTracker: tells when the main window is activated in the program's sense.
//
// The main window counts as activated when the keyboard focus comes to it from another window
// of the program, or from none (its first showing); not when the user switches to another
// program and back, nor on minimise and restore. Qt reports every change of the focus window,
// including the switches to and from other programs (as a null window) and to popup menus;
// the tracker remembers the last of the program's own windows that held the focus, ignores
// null, menus and tooltips, and calls back when the focus comes to the main window while that
// last one was another. The main window's first showing counts as the focus coming to it,
// whether or not the window system then gives it the focus.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>

class ActivationTracker : public QObject
{
    Q_OBJECT

public:
    // mainWindow must outlive the tracker; onActivate runs on each activation.
    ActivationTracker(QWindow *mainWindow, std::function<void()> onActivate,
                      QObject *parent = nullptr);

    // To be called on a mouse press in the main window, before the press is handled: a click
    // that activates the window runs the callback before the click itself is processed, even
    // when the window system tells about the new focus only afterwards.
    void mainWindowPressed();

private:
    void focusWindowChanged(QWindow *window);
    void enter(QWindow *window);

    QPointer<QWindow> m_main;
    QPointer<QWindow> m_last; // the program's window that last held the focus; null at first
    std::function<void()> m_onActivate;
};
