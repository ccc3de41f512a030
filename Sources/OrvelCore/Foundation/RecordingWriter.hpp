#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

// The process that writes a recording, kept in its record while the recording is made, so
// that a later run can tell a recording still being made by another process (a command-line
// recording) from one whose process ended before saving it. A process is known by its id,
// the moment it started (in clock ticks after boot) and the boot, so that a reused process
// id or a restart never passes for the writer.
struct RecordingWriter {
    long pid = 0;
    std::uint64_t startTicks = 0;
    std::string bootID;

    // This process.
    static RecordingWriter current();
    // The process with that id now; none when there is none.
    static std::optional<RecordingWriter> of(long pid);

    // True while the process that wrote this still runs.
    bool isRunning() const;

    static RecordingWriter fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const RecordingWriter&) const = default;
};

} // namespace tovrin
