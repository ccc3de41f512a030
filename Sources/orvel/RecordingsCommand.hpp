#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// `tovrin recordings transcribe <id> [--model <model>]`.
struct RecordingsCommand {
    static constexpr const char* abstract = "Work with saved screen recordings.";
    static void add(CommandTable& table);
};

} // namespace tovrin
