/*
 * Turns the process into a desktop panel: a frameless Qt window along one screen edge gets its
 * dock type and struts through raw XCB requests, then is shown and left to the event loop.
 */
#include "panel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

int panelMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The caller must have made sure that argv[2] and argv[3] exist.
    const QString edge = QString::fromLatin1(argv[2]);
    const int thickness = std::atoi(argv[3]);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget panel(nullptr, Qt::FramelessWindowHint);
    panel.setWindowTitle(QStringLiteral("ormali-test-panel"));
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 40));
    panel.setPalette(p);
    panel.setAutoFillBackground(true);
    const bool top = edge == u"top";
    panel.setGeometry(top ? QRect(0, 0, screen.width(), thickness)
                          : QRect(0, 0, thickness, screen.height()));
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    };
    // winId() creates the native window while it is still unmapped, so the properties below can be
    // set before show().
    const auto id = xcb_window_t(panel.winId());
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        32, 1, &dock);
    // left, right, top, bottom; then the start and end of each strip.
    uint32_t strut[12] = {};
    // On a 1920 by 1080 screen a top strip of 30 gives strut[2] = 30 and the span strut[8] = 0 to
    // strut[9] = 1919; the end is inclusive, hence the - 1.
    if (top) {
        strut[2] = uint32_t(thickness);
        strut[9] = uint32_t(screen.width() - 1);
    } else {
        strut[0] = uint32_t(thickness);
        strut[5] = uint32_t(screen.height() - 1);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    // This property takes the first four values of the same array, without the spans.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32,
                        4, strut);
    panel.show();
    return app.exec();
}
