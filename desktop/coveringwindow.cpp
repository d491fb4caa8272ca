#include "coveringwindow.h"

#include "windowsystem.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace ormali {

namespace {

// An xcb reply, freed with free().
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T *r)
{
    return Reply<T>(r, &std::free);
}

// The child of the root that holds `window`: the frame a window manager put around it, or the
// window itself. XCB_NONE when the X server does not know the window.
xcb_window_t topLevelOf(xcb_connection_t *c, xcb_window_t window, xcb_window_t *root)
{
    for (xcb_window_t w = window;;) {
        auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree)
            return XCB_NONE;
        *root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            return w;
        w = tree->parent;
    }
}

bool coveredOnX11(const QWidget *window, QPoint pos)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const QWindow *handle = window->windowHandle();
    if (!x11 || !x11->connection() || !handle)
        return false;
    xcb_connection_t *c = x11->connection();
    const auto id = xcb_window_t(handle->winId());
    xcb_window_t root = XCB_NONE;
    const xcb_window_t ours = topLevelOf(c, id, &root);
    if (ours == XCB_NONE)
        return false;
    // The point in the X server's pixels; the child of the root there is the topmost top-level
    // window that takes input at that point.
    const qreal ratio = handle->devicePixelRatio();
    const auto x = int16_t(std::lround(pos.x() * ratio));
    const auto y = int16_t(std::lround(pos.y() * ratio));
    auto at = reply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, x, y), nullptr));
    if (!at || at->child == XCB_NONE)
        return false;
    return at->child != ours;
}

} // namespace

bool coveredAt(const QWidget *window, QPoint pos)
{
    return onX11() && coveredOnX11(window, pos);
}

} // namespace ormali
