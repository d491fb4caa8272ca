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

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Qt's own connection to the X server, and the atoms of the skip states on it.
struct X11
{
    xcb_connection_t *c = nullptr;
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t skips[2] = {XCB_ATOM_NONE, XCB_ATOM_NONE};

    static const X11 *get()
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            return nullptr;
        static X11 known;
        if (known.c != x11->connection()) {
            known.c = x11->connection();
            known.state = internAtom(known.c, "_NET_WM_STATE");
            known.skips[0] = internAtom(known.c, "_NET_WM_STATE_SKIP_TASKBAR");
            known.skips[1] = internAtom(known.c, "_NET_WM_STATE_SKIP_PAGER");
        }
        return &known;
    }
};

// Adds the skip states to the _NET_WM_STATE of a window not yet mapped, keeping the states it
// has: the window manager reads them when it takes the window on.
void addSkipStates(QWidget *window)
{
    const X11 *x = X11::get();
    if (!x)
        return;
    const auto id = xcb_window_t(window->winId());
    QList<xcb_atom_t> atoms;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        x->c, xcb_get_property(x->c, 0, id, x->state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        atoms = QList<xcb_atom_t>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    for (xcb_atom_t skip : x->skips) {
        if (skip != XCB_ATOM_NONE && !atoms.contains(skip))
            atoms.append(skip);
    }
    xcb_change_property(x->c, XCB_PROP_MODE_REPLACE, id, x->state, XCB_ATOM_ATOM, 32,
                        uint32_t(atoms.size()), atoms.constData());
    xcb_flush(x->c);
}

// Asks the window manager to add the skip states to a window it has taken on, as a program
// asks for a change of state of a mapped window.
void askForSkipStates(QWidget *window)
{
    const X11 *x = X11::get();
    if (!x)
        return;
    const auto id = xcb_window_t(window->winId());
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(x->c, xcb_get_geometry(x->c, id), nullptr);
    if (!geometry)
        return;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = x->state;
    message.data.data32[0] = 1; // _NET_WM_STATE_ADD
    message.data.data32[1] = x->skips[0];
    message.data.data32[2] = x->skips[1];
    message.data.data32[3] = 1; // from an application
    xcb_send_event(x->c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(x->c);
}

// Keeps the About window off task bars at every showing. Its show event comes before Qt maps
// it: the states go on the window then. The window manager may still drop them afterwards, as
// it finishes with the window's last hiding (Openbox deletes _NET_WM_STATE when it lets a
// window go, and may do so after a quick new showing): once the window is mapped, the states
// are asked for again.
class SkipTaskBar : public QObject
{
public:
    explicit SkipTaskBar(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("ormali-skip-task-bar"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            addSkipStates(m_window);
            m_mapping = true;
            QWindow *handle = m_window->windowHandle();
            if (handle && handle != m_handle) {
                m_handle = handle;
                handle->installEventFilter(this);
            }
        } else if (watched == m_handle && event->type() == QEvent::Expose && m_mapping &&
                   m_handle->isExposed()) {
            m_mapping = false;
            askForSkipStates(m_window);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    QWindow *m_handle = nullptr;
    bool m_mapping = false; // shown, and not yet seen on the screen
};

} // namespace

bool isX11(QStringView platform)
{
    return platform.compare(u"xcb", Qt::CaseInsensitive) == 0;
}

bool isWayland(QStringView platform)
{
    return platform.startsWith(u"wayland", Qt::CaseInsensitive);
}

bool onX11()
{
    return isX11(QGuiApplication::platformName());
}

bool onWayland()
{
    return isWayland(QGuiApplication::platformName());
}

void attachAboutWindow(QWidget *about, QWidget *mainWindow)
{
    if (onX11()) {
        if (!about->findChild<QObject *>(QStringLiteral("ormali-skip-task-bar"),
                                         Qt::FindDirectChildrenOnly))
            new SkipTaskBar(about);
    } else if (onWayland()) {
        about->winId();
        mainWindow->winId();
        about->windowHandle()->setTransientParent(mainWindow->windowHandle());
    }
}

} // namespace ormali
