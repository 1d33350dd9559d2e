/*
 * Lists the direct children of the X server's root window over one xcb connection, keeping the
 * viewable ones with their names. Find, FindAll and Names each take a fresh list through Viewable,
 * so a window can be gone by the time its id is used. Close only sends a request; a caller learns
 * the outcome by looking again.
 */
#include "app/gui/testsupport/walk/XTopWindows.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace vornwalk {

// xcb_connect never returns null: a failed connection is an object in an error state, which must
// still be disconnected.
XTopWindows::XTopWindows() : m_connection(xcb_connect(nullptr, nullptr)) {}

XTopWindows::~XTopWindows() { xcb_disconnect(m_connection); }

uint32_t XTopWindows::Find(const std::string& namePrefix)
{
    const std::vector<uint32_t> found = FindAll(namePrefix);
    return found.empty() ? 0 : found.front();
}

std::vector<uint32_t> XTopWindows::FindAll(const std::string& namePrefix)
{
    std::vector<uint32_t> found;
    for (const auto& [window, name] : Viewable()) {
        // Matches at position 0 only: "Ostrel" finds "Ostrel - warning" as well.
        if (name.rfind(namePrefix, 0) == 0) found.push_back(window);
    }
    return found;
}

std::string XTopWindows::Names()
{
    std::string names;
    for (const auto& [window, name] : Viewable()) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    return names.empty() ? "none" : names;
}

void XTopWindows::Close(uint32_t window)
{
    const xcb_atom_t protocols = Atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom("WM_DELETE_WINDOW");
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // No reply is awaited, so without the flush the message could stay in xcb's output buffer.
    xcb_flush(m_connection);
}

std::vector<std::pair<uint32_t, std::string>> XTopWindows::Viewable()
{
    std::vector<std::pair<uint32_t, std::string>> windows;
    // On a failed connection the setup below would be null.
    if (xcb_connection_has_error(m_connection) != 0) return windows;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, screen->root),
                                                        nullptr);
    if (tree == nullptr) return windows;
    // Points into the reply, so tree is freed only after the loop.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (IsViewable(children[i])) windows.emplace_back(children[i], Name(children[i]));
    }
    std::free(tree);
    return windows;
}

bool XTopWindows::IsViewable(uint32_t window)
{
    // A window destroyed since the tree was read gives a null reply and counts as not viewable.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                          attributes->override_redirect == 0;
    std::free(attributes);
    return viewable;
}

std::string XTopWindows::Name(uint32_t window)
{
    // The length is in 32-bit units: 256 allows 1024 bytes. The value has no terminating zero,
    // hence the explicit length; a window without the property gets an empty name.
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    std::string name;
    if (property != nullptr) {
        name.assign(static_cast<const char*>(xcb_get_property_value(property)),
                    static_cast<size_t>(xcb_get_property_value_length(property)));
    }
    std::free(property);
    return name;
}

uint32_t XTopWindows::Atom(const char* name)
{
    // The 0 has the server create a missing atom, so NONE means that the request failed.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace vornwalk
