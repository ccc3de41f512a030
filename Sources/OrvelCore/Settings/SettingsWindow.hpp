#pragma once

#include <functional>
#include <memory>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Settings/SettingsNavigation.hpp"

namespace tovrin {

class AppAccess;

// The platform window of the settings, built by the views on first opening and then kept:
// closing only hides it. Main thread only.
class SettingsWindowSurface {
public:
    virtual ~SettingsWindowSurface() = default;
    // Shows the window where it was left (centred the first time) and brings it to the front.
    virtual void present() = 0;
};

// The one settings window of the process: which tab it shows, the account gate in front of
// it, and the window itself, made on the first opening that passes the gate. It answers the
// account popover's request for the account settings. Main thread only.
class SettingsWindow {
public:
    using MakeSurface = std::function<std::unique_ptr<SettingsWindowSurface>(SettingsNavigation&)>;

    // `access` is the account gate of the application; none for a command-line run and for
    // pictures of the window, which open without it. `preview` windows also ignore the
    // account settings request.
    SettingsWindow(MakeSurface makeSurface, AppAccess* access, bool preview = false);
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    SettingsNavigation& navigation() { return m_navigation; }
    // Whether the window was ever built.
    bool hasSurface() const { return m_surface != nullptr; }

    // Opens the window on the tab last shown. Without access the gate shows the sign-in
    // window instead and nothing opens.
    void show();
    // Chooses the tab first, also when the gate then keeps the window closed, so the next
    // opening shows it.
    void show(SettingsTab tab);

private:
    MakeSurface m_makeSurface;
    AppAccess* m_access;
    SettingsNavigation m_navigation;
    std::unique_ptr<SettingsWindowSurface> m_surface;
    Connection m_accountRequests;
};

} // namespace tovrin
