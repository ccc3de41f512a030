#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// `tovrin team`: the team storage commands.
struct TeamCommandLine {
    static constexpr const char* abstract = "Team storage for recordings (a DigitalOcean Space or other S3 bucket).";
    static void add(CommandTable& table);
};

} // namespace tovrin
