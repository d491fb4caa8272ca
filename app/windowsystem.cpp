/*
 * Ties the About window to the main one by the means the running platform offers. On X11 an event
 * filter writes the skip states into the window's properties at each Show event; on Wayland the
 * window becomes a transient child of the main one; elsewhere nothing happens. attachAboutWindow
 * has to run before the window is shown, as the filter misses a Show already delivered.
 */
#include "windowsystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace ormali {

namespace {

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool onWayland()
{
    // A prefix match, so that variants such as "wayland-egl" count too.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // The 0 has the server create an atom it does not know yet. A failed request gives a null
    // reply, which becomes XCB_ATOM_NONE.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Adds the skip states to the _NET_WM_STATE of an unmapped window, keeping the states it has.
void addSkipStates(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *c = x11->connection();
    static xcb_connection_t *known = nullptr;
    static xcb_atom_t state, skips[2];
    // The atoms are asked for once per connection, which saves three round trips on later
    // showings.
    if (c != known) {
        known = c;
        state = internAtom(c, "_NET_WM_STATE");
        skips[0] = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
        skips[1] = internAtom(c, "_NET_WM_STATE_SKIP_PAGER");
    }
    const auto id = xcb_window_t(window->winId());

    QList<xcb_atom_t> atoms;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    // A window without the property answers with format 0, and the list stays empty.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The length is in bytes and an atom takes four: 8 bytes are two atoms.
        atoms = QList<xcb_atom_t>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    for (xcb_atom_t skip : skips) {
        if (skip != XCB_ATOM_NONE && !atoms.contains(skip))
            atoms.append(skip);
    }
    // Replacing writes the whole list, hence the reading first: states left out here would be
    // lost.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.constData());
    xcb_flush(c);
}

// Sets the skip states on the About window before each showing: its show event comes before Qt
// maps the window.
class SkipTaskBar : public QObject
{
public:
    explicit SkipTaskBar(QWidget *window) : QObject(window)
    {
        // attachAboutWindow looks for this name, so a second call adds no second filter.
        setObjectName(QStringLiteral("ormali-skip-task-bar"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            addSkipStates(static_cast<QWidget *>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void attachAboutWindow(QWidget *about, QWidget *mainWindow)
{
    if (onX11()) {
        if (!about->findChild<QObject *>(QStringLiteral("ormali-skip-task-bar"),
                                         Qt::FindDirectChildrenOnly))
            new SkipTaskBar(about);
    } else if (onWayland()) {
        // winId() forces the native windows into being; before that windowHandle() may be null.
        about->winId();
        mainWindow->winId();
        about->windowHandle()->setTransientParent(mainWindow->windowHandle());
    }
}

} // namespace ormali
