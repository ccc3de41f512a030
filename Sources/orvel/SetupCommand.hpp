#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// `tovrin setup`: the walkthrough of what dictation needs of the desktop.
struct SetupCommand {
    static constexpr const char* abstract = "Walk through first-run setup of keyboard access and the microphone.";
    static void add(CommandTable& table);
};

} // namespace tovrin
