/*
 * Writes three window properties to the X server over the connection Qt already holds. The names
 * are first turned into atoms, one round trip each, and the properties are written only when all
 * four atoms are there. On failure it returns false with none of them touched.
 */
#include "app/gui/DesktopStrip.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// The 0 asks the server to create the atom if nobody has used the name yet. Without a reply the
// result is XCB_ATOM_NONE.
xcb_atom_t InternDesktopStripAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    // xcb hands the reply over to the caller, so the atom is copied out first.
    std::free(reply);
    return atom;
}

}  // namespace

bool ReserveDesktopStrip(QWidget& window, const std::array<uint32_t, 12>& strut)
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) return false;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());   // creates the native window

    const xcb_atom_t windowType = InternDesktopStripAtom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = InternDesktopStripAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_atom_t strutPartial = InternDesktopStripAtom(connection, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t strutOld = InternDesktopStripAtom(connection, "_NET_WM_STRUT");
    // Checked before the first write, so the window never carries the dock type without its strut.
    if (windowType == XCB_ATOM_NONE || dock == XCB_ATOM_NONE || strutPartial == XCB_ATOM_NONE ||
        strutOld == XCB_ATOM_NONE) {
        return false;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, windowType, XCB_ATOM_ATOM, 32, 1, &dock);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, strutPartial, XCB_ATOM_CARDINAL, 32, 12,
                        strut.data());
    // Managers that know only the older property read the first four values.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, strutOld, XCB_ATOM_CARDINAL, 32, 4, strut.data());
    // xcb only queues requests; the flush sends them before the window is shown.
    xcb_flush(connection);
    return true;
}
