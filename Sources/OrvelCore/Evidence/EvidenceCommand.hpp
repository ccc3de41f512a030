#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "OrvelCore/Evidence/EvidenceExporter.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

// The body of `tovrin evidence`: the cards (and GIFs) of a recording's timed items, loose or
// zipped, left in the recording's evidence folder or copied into a folder. Prints each file;
// every failure writes one line on standard error and throws SilentExit(1).
struct EvidenceCommand {
    struct Options {
        std::string id;
        std::optional<int> item;
        bool gif = false;
        bool zip = false;
        std::optional<std::string> output;
    };

    // Runs on the main thread: the export runs on a thread of its own while the main queue
    // turns, so an audio card can have its waveform read there.
    static void run(const Options& options, const RecordingLibrary& library, const EvidenceTools& tools,
                    std::ostream& output, const Paths::Environment& environment = Paths::processEnvironment);

    // The error as the failure line names it: the case name of the exporter's own errors,
    // else the sentence for the user, else the description.
    static std::string describe(const std::exception_ptr& error);
};

} // namespace tovrin
