#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// `tovrin record [--seconds <seconds>] [--no-microphone] [--system-audio] [--audio]`.
struct RecordCommandLine {
    static constexpr const char* abstract =
        "Record the screen, or with --audio the microphone alone, for a fixed time into ~/Videos/Tovrin.";
    static void add(CommandTable& table);
};

} // namespace tovrin
