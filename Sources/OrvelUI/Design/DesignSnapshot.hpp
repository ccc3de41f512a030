#pragma once

#include <chrono>
#include <iosfwd>
#include <vector>

#include "OrvelCore/Design/DesignOptions.hpp"
#include "OrvelUI/Design/WindowCapture.hpp"

namespace tovrin {

// The hidden `design-snapshot` command: pictures of the windows on sample data, in a light and
// a dark pass, written into `options.out` with "capture-log.txt". Everything it shows lives in
// a private workspace that is removed at the end: the user's settings, user defaults, keyring
// and calendars are never opened, no service is reached and no other program is started.
namespace DesignSnapshot {

// Makes the application, runs the pictures and returns the exit code: 0 when pictures were
// written, 1 when the output folder or the log could not be written, no picture was, or a
// self-check that this build does not have was asked for. Messages go to `errors`.
int run(const DesignOptions& options, std::ostream& errors);

// Where a timed run spent its time: what its scenes slept by their script, the loop of scenes
// from its first step to its last, and each picture that captureWindow took.
struct Times {
    std::chrono::nanoseconds slept{0};
    std::chrono::steady_clock::time_point loopStarted, loopEnded;
    std::vector<CaptureTiming> pictures;
};

// As run, and fills `times`.
int run(const DesignOptions& options, std::ostream& errors, Times& times);

} // namespace DesignSnapshot
} // namespace tovrin
