#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovrin {

// Keeps the desktop from blanking the screen or going idle while something runs, through the
// session's screen saver (org.freedesktop.ScreenSaver Inhibit and UnInhibit). The call is sent
// without waiting for its answer, so a dictation starts no later for it; an end that comes
// before the answer lets go as soon as the answer arrives. Without a screen saver service on
// the session bus nothing is held and nothing fails.
//
// Main thread only: the answers come through the Qt event loop.
class DBusIdleInhibitor {
public:
    static constexpr const char* service = "org.freedesktop.ScreenSaver";
    static constexpr const char* path = "/org/freedesktop/ScreenSaver";

    // `reason` is what the desktop shows for the hold ("Dictating").
    explicit DBusIdleInhibitor(std::string reason);
    ~DBusIdleInhibitor();
    DBusIdleInhibitor(const DBusIdleInhibitor&) = delete;
    DBusIdleInhibitor& operator=(const DBusIdleInhibitor&) = delete;

    // Starts one hold; the returned function ends it (once; later calls do nothing).
    std::function<void()> hold();

private:
    struct Hold;
    static void release(const std::shared_ptr<Hold>& hold);

    std::string m_reason;
};

} // namespace tovrin
