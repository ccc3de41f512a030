#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Account/AppAccess.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Meetings/CalendarFlapEntrance.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/TeamSync.hpp"

namespace tovrin {

// The recordings window as the toolkit draws it. Made once, on the first show, and kept:
// closing it only hides it. Main thread only.
class RecordingsWindowSurface : public CalendarFlapEntrance::Window {
public:
    bool isShown() const override { return isVisible() && !isMinimized(); }
    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    // Shows the window (restored when minimised), raises it and gives it the keyboard.
    virtual void present() = 0;
    // The window drawn into a PNG picture, title bar included; none when it cannot be drawn.
    virtual std::optional<std::string> snapshotPNG() = 0;
};

// The owner of the one recordings window: shows it behind the account gate, opens the
// recording asked for (a team one only once the team list was refreshed and holds it),
// writes its picture for the snapshot link and tells whether a recording is what the user is
// looking at. Main thread only.
class RecordingsWindow {
public:
    struct Services {
        MainQueue& mainQueue;
        Clock& clock;
        AppAccess& access;
        TeamSync& team;
        SettingsStore& settings;
        RecordingLibrary library;
        RecordingLive& live;
        Paths::Environment environment = Paths::processEnvironment; // where the caches folder is
        std::optional<std::filesystem::path> suggestionsFile;        // none: the user's own
    };
    using SurfaceFactory = std::function<std::unique_ptr<RecordingsWindowSurface>(RecordingsWindow&)>;

    static constexpr std::string_view snapshotFileName = "recordings-window.png";
    static constexpr std::string_view frameName = "TovrinRecordings";
    static constexpr int width = 1120;
    static constexpr int height = 760;
    static constexpr int minimumWidth = 820;
    static constexpr int minimumHeight = 520;

    explicit RecordingsWindow(Services services);
    ~RecordingsWindow();
    RecordingsWindow(const RecordingsWindow&) = delete;
    RecordingsWindow& operator=(const RecordingsWindow&) = delete;

    // Who names the recording to open: the program itself, or a link from outside, whose own
    // id opens only when the reloaded library lists it.
    enum class Origin { program, link };

    // Shows the window, at `recording` when one is given (in seconds `seek`), a team one when
    // `team`; a team id opens once the refreshed team list holds it.
    void show(std::optional<std::string> recording, std::optional<double> seek, bool team,
              Origin origin = Origin::program);
    // Shows the window and, a second later, writes its picture to the caches folder.
    void showAndSnapshot();
    // The application is in front, the window up and this own recording open in it.
    bool isShowingRecording(const std::string& id) const;

    bool hasWindow() const { return m_surface != nullptr; }
    bool isVisible() const { return m_surface && m_surface->isVisible(); }
    RecordingsWindowSurface* surface() { return m_surface.get(); }
    // The window as the calendar entrance remembers it: weakly, gone when the window is.
    std::weak_ptr<const CalendarFlapEntrance::Window> flapWindow() const { return m_surface; }
    std::filesystem::path snapshotFile() const;

    RecordingsModel model;
    TeamSync& team;
    // A design-tool instance: no account gate and no saved frame.
    bool preview = false;
    // Makes the toolkit window; none: a window that is only state, for tests and builds
    // without a display.
    SurfaceFactory makeSurface;
    // Whether the application is in front; the toolkit installs its state.
    std::function<bool()> applicationActive = [] { return false; };

private:
    void writeSnapshot();

    Services m_services;
    std::shared_ptr<RecordingsWindowSurface> m_surface;
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
};

} // namespace tovrin
