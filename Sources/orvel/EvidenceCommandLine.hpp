#pragma once

#include "orvel/CommandTable.hpp"

namespace tovrin {

// `tovrin evidence <id> [--gif] [--item <n>] [--zip] [--out <folder>]`.
struct EvidenceCommandLine {
    static constexpr const char* abstract = "Make a card (PNG) for each timed item of a recording's summary, and a GIF "
                                            "with --gif. Prints each file.";
    static constexpr const char* discussion =
        "Files go to the recording's evidence folder in ~/Videos/Tovrin, or to --out.";
    static void add(CommandTable& table);
};

} // namespace tovrin
