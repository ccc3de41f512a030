#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// The hidden developer command `design-snapshot <out>`: pictures of the windows on sample
// recordings, in a light and a dark pass.
struct DesignSnapshotCommand {
    static void add(CommandTable& table);
};

} // namespace tovrin
