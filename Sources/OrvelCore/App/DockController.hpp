#pragma once

#include <functional>
#include <optional>

#include "OrvelCore/App/TerminateReply.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin {

// The application's delegate: whether it shows as a regular application (the "dock" section's
// `show`), what a launch opens, and whether a quit may go ahead. Linux has no Dock, so the
// policy is only remembered, and the Dock tile's badge and menu do not exist; the program's
// place is the tray icon. Main thread only.
class DockController {
public:
    enum class ActivationPolicy { accessory, regular };

    // What a launch or a re-open asks for.
    enum class LaunchAction { none, hide, openApp, settings };

    DockController(const SettingsStore& store, bool isApp);

    // The regular policy only for the application with `show` set.
    static ActivationPolicy wantedPolicy(bool show, bool isApp);

    void apply(bool show);
    ActivationPolicy policy() const { return m_policy; }

    // A launch: nothing for a command or a URL launch; stay hidden at login; otherwise open the
    // recordings (when they can be opened) or the settings unless a window is already shown.
    static LaunchAction launchAction(bool isApp, bool atLogin, bool forURL, bool hasVisibleWindow,
                                     bool canOpenRecordings);
    // A re-open with no window visible opens the recordings or the settings.
    static LaunchAction reopenAction(bool hasVisibleWindows, bool canOpenRecordings);

    // The daemon's quit handler; none answers "now".
    std::function<TerminateReply()> shouldTerminate;
    TerminateReply applicationShouldTerminate() const;

private:
    bool m_isApp;
    ActivationPolicy m_policy = ActivationPolicy::accessory;
};

} // namespace tovrin
