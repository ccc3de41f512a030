#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/Result.hpp"

namespace tovrin {

// Evidence cards and GIFs of a recording's timed summary items, as the recording controller
// uses them. The cards themselves come with the evidence work.
class EvidenceExporter {
public:
    virtual ~EvidenceExporter() = default;

    // True when the summary has timed, numbered items usable as evidence.
    virtual bool hasItems(std::string_view summary) const = 0;

    // Exports every timed item of the recording's summary (with GIFs when asked and the
    // recording is not audio); the completion runs on the main queue with the exported file.
    virtual void exportAll(const RecordingLibrary& library, const RecordingInfo& info, bool gifs,
                           Completion<std::filesystem::path> completion) = 0;
};

} // namespace tovrin
