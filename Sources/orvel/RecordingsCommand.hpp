#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// `tovrin recordings transcribe <id> [--model <model>]`.
struct RecordingsCommand {
    static constexpr const char* abstract = "Work with saved screen recordings.";
    static constexpr const char* defaultModel = "whisper-large-v3-turbo";
    static void add(CommandTable& table);
};

} // namespace tovrin
