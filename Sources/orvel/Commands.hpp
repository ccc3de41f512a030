#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// Adds every command of the `tovrin` executable to `table`, in the order of the help listing.
// Commands whose bodies are not part of this build are not listed.
void addCommands(CommandTable& table);

} // namespace tovrin
