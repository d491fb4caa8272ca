#include "activation.h"

#include <QGuiApplication>

namespace {

// Only the program's real windows count; popup menus and tooltips take the focus for a moment
// without the user leaving the window beneath.
bool isProgramWindow(const QWindow *window)
{
    if (!window)
        return false;
    const Qt::WindowType type = window->type();
    return type == Qt::Window || type == Qt::Dialog;
}

} // namespace

ActivationTracker::ActivationTracker(QWindow *mainWindow, std::function<void()> onActivate,
                                     QObject *parent)
    : QObject(parent), m_main(mainWindow), m_onActivate(std::move(onActivate))
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &ActivationTracker::focusWindowChanged);
    // The first showing activates the window even where the focus never comes to it: an X
    // server without a window manager, a window manager that keeps the focus where the user
    // was typing. The keys and clicks that reach the window then find the questions filled.
    // Where the focus follows, it finds the window already entered and calls nothing again.
    connect(mainWindow, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible && !m_last)
            enter(m_main);
    });
}

void ActivationTracker::mainWindowPressed()
{
    enter(m_main);
}

void ActivationTracker::focusWindowChanged(QWindow *window)
{
    if (isProgramWindow(window))
        enter(window);
}

void ActivationTracker::enter(QWindow *window)
{
    const bool activates = window == m_main && m_last != m_main;
    m_last = window;
    if (activates && m_onActivate)
        m_onActivate();
}
