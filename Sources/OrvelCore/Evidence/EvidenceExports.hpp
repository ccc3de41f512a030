#pragma once

#include <filesystem>

#include "OrvelCore/Evidence/EvidenceExporter.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"

namespace tovrin {

// Whole-recording exports run off the main thread, for callers on it (the recording
// controller's menu action).
class EvidenceExports {
public:
    virtual ~EvidenceExports() = default;

    // Exports every timed item of the recording (with GIFs when asked and the recording is
    // not audio); the completion runs on the main queue with the zip, whose folder the
    // caller owns from then on.
    virtual void exportAll(const RecordingLibrary& library, const RecordingInfo& info, bool gifs,
                           Completion<std::filesystem::path> completion) = 0;
};

// Runs the exports one after another on a worker thread of its own.
class BackgroundEvidenceExports final : public EvidenceExports {
public:
    explicit BackgroundEvidenceExports(const EvidenceTools& tools)
        : m_tools(tools) {}

    void exportAll(const RecordingLibrary& library, const RecordingInfo& info, bool gifs,
                   Completion<std::filesystem::path> completion) override;

private:
    const EvidenceTools& m_tools;
    SerialQueue m_work{"tovrin.evidence"};
};

} // namespace tovrin
