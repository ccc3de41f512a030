#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

// The file "recording.state" in the application-support folder of the current product name,
// which exists exactly while a recording is starting, running or stopping. It tells anyone
// who looks which process is capturing, in which phase, which recording and since when:
//
//     pid=<process id>
//     phase=<starting|recording|stopping>
//     recording=<recording id, empty while there is none yet>
//     since=<whole seconds since 1970 UTC when the phase began>
//
// Nothing in the program reads it back. The file is private (0600) and replaced atomically,
// never through a symbolic link. Main thread only.
class RecordingStateMarker {
public:
    static constexpr std::string_view fileName = "recording.state";

    enum class Phase { starting, recording, stopping };

    // The folder is worked out afresh from `environment` at every write and removal.
    explicit RecordingStateMarker(Clock& clock, Paths::Environment environment = Paths::processEnvironment);

    // Where the file is: the current product's application-support folder, never the former one.
    std::filesystem::path file() const;

    // Writes the file for `phase`; a failure is logged as a warning and otherwise ignored.
    void write(Phase phase, const std::optional<std::string>& recording) const;

    // Deletes the file; a missing file or a failure is ignored silently.
    void remove() const;

    // The four lines of the file.
    static std::string text(long processID, Phase phase, const std::optional<std::string>& recording, long long since);

    static std::string_view phaseName(Phase phase);

private:
    Clock& m_clock;
    Paths::Environment m_environment;
};

} // namespace tovrin
