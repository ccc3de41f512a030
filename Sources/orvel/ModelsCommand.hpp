#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// `tovrin models list` and `tovrin models download <id>`.
struct ModelsCommand {
    static constexpr const char* abstract = "Manage transcription models.";
    static void add(CommandTable& table);
};

} // namespace tovrin
