#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// `tovrin doctor`: prints the checks and ends with 1 when one failed.
struct DoctorCommand {
    static constexpr const char* abstract = "Check the display, keyboard access, microphone and models.";
    static void add(CommandTable& table);
};

} // namespace tovrin
