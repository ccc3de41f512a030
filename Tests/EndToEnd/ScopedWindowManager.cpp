#include "EndToEnd/ScopedWindowManager.hpp"

#include <cstdlib>

namespace tovrin {

std::vector<std::uint32_t> property32(xcb_connection_t* connection, xcb_window_t window, const std::string& name) {
    std::vector<std::uint32_t> items;
    auto* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    if (!atom) return items;
    const xcb_atom_t property = atom->atom;
    std::free(atom);
    if (property == XCB_ATOM_NONE) return items;
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (!reply) return items;
    if (reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

bool windowManagerRuns(xcb_connection_t* connection) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto check = property32(connection, root, "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && property32(connection, check.front(), "_NET_SUPPORTING_WM_CHECK") == check;
}

} // namespace tovrin
