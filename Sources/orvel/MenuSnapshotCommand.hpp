#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// The hidden developer command `menu-snapshot <out> [--spanish <file>]`: PNGs of the tray
// item and its menu in sample states, drawn offscreen.
struct MenuSnapshotCommand {
    static void add(CommandTable& table);
};

} // namespace tovrin
