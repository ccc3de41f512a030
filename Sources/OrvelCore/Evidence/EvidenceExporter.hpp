#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Evidence/EvidenceItem.hpp"
#include "OrvelCore/Evidence/EvidenceRenderer.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Theme/AudioPeaks.hpp"

namespace tovrin {

class MainQueue;
class Pasteboard;

// What the exporter draws and waits with; one per process, made by the composition root.
struct EvidenceTools {
    EvidenceRenderer& renderer;
    MainQueue& mainQueue;
    // The waveform peaks of an audio file; called on the main queue, answers there once.
    std::function<void(const std::filesystem::path& audioFile, std::function<void(std::optional<AudioPeaks>)>)> peaks;
    // Where the private folders of zip exports are made.
    std::filesystem::path scratchParent;
};

// The cards (PNG) and GIFs of one recording's timed summary items: written into the
// recording's "evidence" folder under the items' file names, and zipped from a private
// scratch folder. The operations that draw block and must run off the main thread (an
// audio card waits for the main queue to hand it the waveform).
class EvidenceExporter {
public:
    class ExportError final : public std::runtime_error, public UserFacingError {
    public:
        enum class Case { nothingToExport, zipFailed, noGIFForAudio };
        explicit ExportError(Case errorCase);
        Case errorCase() const { return m_case; }
        std::string userMessage() const override;

    private:
        Case m_case;
    };

    static constexpr std::string_view folderNameInRecording = "evidence";
    static constexpr std::string_view scratchPrefix = "orvel-evidence-";

    EvidenceExporter(RecordingLibrary library, RecordingInfo info, const EvidenceTools& tools);

    RecordingLibrary library;
    RecordingInfo info;

    // The recording's timed items; none unless its summary is done and summary.md reads.
    std::vector<EvidenceItem> items() const;
    // The PNG of the card of the moment `time` with the item text `text`. An audio card's
    // wait for the main queue ends, throwing, when `stop` is requested: the thread the card is
    // drawn on may be one its owner waits for on the main thread.
    std::string card(std::string_view text, double time, std::stop_token stop = {}) const;
    // Writes the GIF of the item into the evidence folder; returns its path.
    std::filesystem::path gif(const EvidenceItem& item) const;
    // Writes `data` into the evidence folder under `name` (replacing a file there).
    std::filesystem::path write(std::string_view data, std::string_view name) const;
    // Writes every card (and GIF when `gifs` and the recording is not audio) and zips them in
    // a new scratch folder; returns the zip. The caller removes the zip's folder when done
    // with it. A failure removes the scratch folder; what reached the evidence folder stays.
    std::filesystem::path exportAll(const std::optional<std::vector<EvidenceItem>>& items, bool gifs) const;

    std::filesystem::path evidenceFolder() const;

    // "<title> evidence", the title cut to 60 characters and free of path characters.
    static std::string folderName(std::string_view title);
    // Puts the PNG on the clipboard as one image item.
    static void copyImage(Pasteboard& pasteboard, std::string_view png);

private:
    EvidenceRenderer::Caption caption(std::string_view text, double time) const;
    std::optional<CursorTrack> cursor() const;
    std::filesystem::path mediaFile() const;

    const EvidenceTools& m_tools;
};

// Copies `source` over `destination`: nothing when both name the same file; otherwise
// through a staging name beside the destination renamed over it, so a failed copy keeps the
// old file. Throws the file system's error.
void copyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& destination);

// Zips `folder` as one top folder of its own name into `zip` (which must not exist).
// Throws EvidenceExporter::ExportError::zipFailed.
void zipFolder(const std::filesystem::path& folder, const std::filesystem::path& zip);

} // namespace tovrin
