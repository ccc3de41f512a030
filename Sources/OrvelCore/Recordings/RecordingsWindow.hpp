#pragma once

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/Recordings/RecordingsModel.hpp"

namespace tovrin {

// The recordings window as the recording controller reaches it: whether it is up, which
// recording it has open and how to bring it up. The window itself comes with the recordings
// window's own work, which installs `presenter`. Main thread only.
class RecordingsWindow {
public:
    // Shows the window at a recording (none: the home list), optionally at a moment in
    // seconds, in the team view or the own one; reloads its model.
    void show(std::optional<std::string> recording, std::optional<double> seek, bool team) {
        visible = true;
        openRecording = std::move(recording);
        seekTime = seek;
        teamView = team;
        ++shows;
        model.reload();
        if (presenter) presenter();
    }

    // True when the application is in front, the window up and this own recording open in it.
    bool isShowingRecording(const std::string& id) const {
        return applicationActive && visible && !teamView && openRecording == id;
    }

    // A picture of the window for the design loop; the view installs the writer.
    void writeSnapshot() {
        show(std::nullopt, std::nullopt, false);
        if (snapshotWriter) snapshotWriter();
    }

    RecordingsModel model;
    bool visible = false;
    bool applicationActive = false;
    std::optional<std::string> openRecording;
    std::optional<double> seekTime;
    bool teamView = false;
    int shows = 0;
    std::function<void()> presenter;
    std::function<void()> snapshotWriter;
};

} // namespace tovrin
