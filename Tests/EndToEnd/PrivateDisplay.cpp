#include "EndToEnd/PrivateDisplay.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "EndToEnd/DictationDesktop.hpp"

using namespace std::chrono_literals;

namespace tovrin {

PrivateDisplay::PrivateDisplay(int width, int height, const std::filesystem::path& folder) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) {
        m_missing = "needs Xvfb (scripts/install-deps)";
        return;
    }
    std::filesystem::create_directories(folder);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The server writes the number of the display it took to its standard error.
    m_server.emplace("/usr/bin/Xvfb", std::vector<std::string>{"-displayfd", "2", "-screen", "0", screen, "-nolisten", "tcp"},
                     BackgroundProcess::Environment{}, folder);
    DictationDesktop::waitFor(
        [&] {
            std::istringstream lines(m_server->error());
            for (std::string line; std::getline(lines, line);)
                if (!line.empty() && std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isdigit(c); }))
                    m_name = ":" + line;
            return !m_name.empty();
        },
        5s);
}

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

void setCardinals(xcb_connection_t* connection, xcb_window_t window, const char* name,
                  const std::vector<std::uint32_t>& values) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, name), XCB_ATOM_CARDINAL, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
}

} // namespace

ScreenPanel::ScreenPanel(const std::string& display, Edge edge, int thickness)
    : m_connection(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(m_connection)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    const int top = edge == Edge::top ? 0 : height - thickness;
    const xcb_window_t panel = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, panel, screen->root, 0, static_cast<std::int16_t>(top),
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(thickness), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const xcb_atom_t dock = atom(m_connection, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, panel, atom(m_connection, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    const auto reserved = static_cast<std::uint32_t>(thickness);
    const auto right = static_cast<std::uint32_t>(width - 1);
    // left, right, top, bottom; then the start and end of each strip along its edge.
    if (edge == Edge::top) {
        setCardinals(m_connection, panel, "_NET_WM_STRUT_PARTIAL", {0, 0, reserved, 0, 0, 0, 0, 0, 0, right, 0, 0});
        setCardinals(m_connection, panel, "_NET_WM_STRUT", {0, 0, reserved, 0});
    } else {
        setCardinals(m_connection, panel, "_NET_WM_STRUT_PARTIAL", {0, 0, 0, reserved, 0, 0, 0, 0, 0, 0, 0, right});
        setCardinals(m_connection, panel, "_NET_WM_STRUT", {0, 0, 0, reserved});
    }
    xcb_map_window(m_connection, panel);
    xcb_flush(m_connection);
}

ScreenPanel::~ScreenPanel() {
    xcb_disconnect(m_connection);
}

} // namespace tovrin
