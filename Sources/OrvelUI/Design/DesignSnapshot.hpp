#pragma once

#include <iosfwd>

#include "OrvelCore/Design/DesignOptions.hpp"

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

} // namespace DesignSnapshot
} // namespace tovrin
