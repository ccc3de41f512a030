// A window manager on the test display (openbox, or the one of another desktop), for tests of
// how windows behave under one, and the window properties they read to tell.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Support/BackgroundProcess.hpp"

namespace tovrin {

// Reads a window property of 32-bit items; empty when the window or property is missing.
std::vector<std::uint32_t> property32(xcb_connection_t* connection, xcb_window_t window, const std::string& name);

// Whether a window manager runs: the window named in the root window's
// _NET_SUPPORTING_WM_CHECK names itself there too. A manager that ended leaves the root's
// property behind, naming a window that is gone.
bool windowManagerRuns(xcb_connection_t* connection);

// A window manager a test can start on its display: how it is named in the test's name, its
// program and the arguments and variables that keep it from a session manager and a
// compositor where it would look for one.
struct WindowManager {
    std::string name;
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::string package; // the Debian package that has it
    BackgroundProcess::Environment environment = {};

    static WindowManager openbox() { return {"openbox", "/usr/bin/openbox", {"--sm-disable"}, "openbox"}; }
    // Every one these tests know, openbox first: GNOME's, Xfce's, KDE's and the older GNOME's.
    static std::vector<WindowManager> all() {
        return {openbox(),
                {"mutter", "/usr/bin/mutter", {"--x11", "--replace", "--sm-disable"}, "mutter"},
                {"xfwm4", "/usr/bin/xfwm4", {"--replace", "--compositor=off", "--sm-client-disable"}, "xfwm4"},
                // A Qt program: it draws on this display, whatever the tests' programs are told.
                {"kwin_x11",
                 "/usr/bin/kwin_x11",
                 {"--replace"},
                 "kwin-x11",
                 {{"QT_QPA_PLATFORM", "xcb"}, {"KWIN_COMPOSE", "N"}}},
                {"metacity", "/usr/bin/metacity", {"--replace", "--sm-disable", "--no-composite"}, "metacity"}};
    }
};

// Names a test case by its window manager.
inline void PrintTo(const WindowManager& manager, std::ostream* out) {
    *out << manager.name;
}

// A window manager on the test display (or on `display`) for as long as the object lives. Managers name
// themselves in the root window's _NET_SUPPORTING_WM_CHECK early in their start, before they
// handle the requests of clients: a window mapped then may stay unmanaged for good. So one
// counts as running once it manages a window of ours, which is mapped again each time it is
// not managed soon.
class ScopedWindowManager {
public:
    ScopedWindowManager(const WindowManager& manager, const std::filesystem::path& folder, std::string display = {})
        : m_display(std::move(display)) {
        if (!std::filesystem::exists(manager.program)) {
            m_missing = manager.name +
                        " is not installed (TOVRIN_INSTALL_OTHER_DESKTOPS=1 scripts/install-deps installs Debian's " +
                        manager.package + ")";
            return;
        }
        auto environment = manager.environment;
        if (!m_display.empty()) environment["DISPLAY"] = m_display;
        m_process.emplace(manager.program, manager.arguments, environment, folder);
        xcb_connection_t* connection = connect();
        bool named = false;
        for (int attempt = 0; attempt < 400 && !named; ++attempt) {
            named = windowManagerRuns(connection);
            if (!named) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (named) m_running = managesAWindow(connection);
        xcb_disconnect(connection);
        // Each warns of what it does not find (a menu file, a session manager); anything else
        // is worth seeing when it fails.
        if (!m_running) m_missing = manager.name + " did not start: " + m_process->error();
    }
    ~ScopedWindowManager() {
        if (!m_process) return;
        m_process->signal(SIGTERM);
        m_process->wait();
        // The next manager starts on a display whose root no longer names this one.
        xcb_connection_t* connection = connect();
        for (int attempt = 0; attempt < 100 && windowManagerRuns(connection); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        xcb_disconnect(connection);
    }
    ScopedWindowManager(const ScopedWindowManager&) = delete;
    ScopedWindowManager& operator=(const ScopedWindowManager&) = delete;

    // Why it is not running, or none.
    const std::optional<std::string>& missing() const { return m_missing; }

private:
    xcb_connection_t* connect() const { return xcb_connect(m_display.empty() ? nullptr : m_display.c_str(), nullptr); }

    static bool managesAWindow(xcb_connection_t* connection) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t probe = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        bool managed = false;
        for (int map = 0; map < 20 && !managed; ++map) {
            xcb_unmap_window(connection, probe);
            xcb_map_window(connection, probe);
            for (int attempt = 0; attempt < 10 && !managed; ++attempt) {
                managed = !property32(connection, probe, "WM_STATE").empty();
                if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
        xcb_destroy_window(connection, probe);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        return managed;
    }

    std::string m_display;
    std::optional<BackgroundProcess> m_process;
    std::optional<std::string> m_missing;
    bool m_running = false;
};

// Openbox, the window manager of most window tests.
class ScopedOpenbox : public ScopedWindowManager {
public:
    explicit ScopedOpenbox(const std::filesystem::path& folder, std::string display = {})
        : ScopedWindowManager(WindowManager::openbox(), folder, std::move(display)) {}
};

// Asks the window manager to add two _NET_WM_STATE states to `window` (as a task bar or a
// title bar button does), e.g. "_NET_WM_STATE_MAXIMIZED_VERT" and "_NET_WM_STATE_MAXIMIZED_HORZ".
inline void addWindowStates(xcb_connection_t* connection, xcb_window_t window, const std::string& first,
                            const std::string& second) {
    const auto atom = [connection](const std::string& name) {
        auto* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = 1; // add
    message.data.data32[1] = atom(first);
    message.data.data32[2] = atom(second);
    message.data.data32[3] = 1; // from an application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// Asks the window manager to close `window` as its title bar's close button does
// (_NET_CLOSE_WINDOW to the root); the manager then sends the window WM_DELETE_WINDOW with
// the time of its own last event. Returns once the X server has read the request: it drops
// what a client sent just before its connection ended when it had not read it yet, which
// under load loses a message now and then.
inline void closeByWindowManager(xcb_connection_t* connection, xcb_window_t window) {
    auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 17, "_NET_CLOSE_WINDOW"), nullptr);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2; // from a pager or a task bar, as a desktop's own close is
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Whether `window`'s _NET_WM_STATE holds the state `name`.
inline bool hasWindowState(xcb_connection_t* connection, xcb_window_t window, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t wanted = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    const auto states = property32(connection, window, "_NET_WM_STATE");
    return wanted != XCB_ATOM_NONE && std::find(states.begin(), states.end(), wanted) != states.end();
}

} // namespace tovrin
