#include "OrvelCore/Evidence/EvidenceExports.hpp"

#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

void BackgroundEvidenceExports::exportAll(const RecordingLibrary& library, const RecordingInfo& info, bool gifs,
                                          Completion<std::filesystem::path> completion) {
    m_work.post([this, library, info, gifs, completion = std::move(completion)] {
        auto result = Result<std::filesystem::path>::capture(
            [&] { return EvidenceExporter(library, info, m_tools).exportAll(std::nullopt, gifs); });
        m_tools.mainQueue.post([completion, result = std::move(result)]() mutable { completion(std::move(result)); });
    });
}

} // namespace tovrin
