#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Evidence/EvidenceExporter.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {

// A renderer that draws nothing: each result names what was asked, so a test can tell the
// files apart. Any call can be made to fail.
class FakeEvidenceRenderer final : public EvidenceRenderer {
public:
    std::string card(const std::filesystem::path& video, const Caption& caption,
                     const std::optional<CursorTrack>& cursor) override {
        note("card " + caption.text);
        lastCursor = cursor;
        lastCaption = caption;
        if (!std::filesystem::exists(video)) throw RenderError(RenderError::Case::noFrame);
        return "PNG " + caption.text;
    }
    std::string audioCard(const AudioPeaks& peaks, const Caption& caption) override {
        note("audio " + caption.text + " " + std::to_string(peaks.peaks.size()));
        return "PNG audio " + caption.text;
    }
    std::string gif(const std::filesystem::path&, const Caption& caption, const std::optional<CursorTrack>&) override {
        note("gif " + caption.text);
        return "GIF " + caption.text;
    }

    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    std::optional<std::string> failOn; // a call that throws encodeFailed
    std::optional<CursorTrack> lastCursor;
    std::optional<Caption> lastCaption;

private:
    void note(const std::string& call) {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(call);
        }
        if (failOn && *failOn == call) throw RenderError(RenderError::Case::encodeFailed);
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// A recordings library in a temporary folder with one recording "r" and the tools to
// export its evidence.
struct EvidenceFixture {
    TemporaryFolder temporary;
    RecordingLibrary library{temporary / "Recordings"};
    ManualMainQueue queue;
    FakeEvidenceRenderer renderer;
    std::optional<AudioPeaks> peaks = AudioPeaks{1, 30, std::vector<std::uint8_t>(300, 100), ""};
    EvidenceTools tools{.renderer = renderer,
                        .mainQueue = queue,
                        .peaks = [this](const std::filesystem::path&,
                                        std::function<void(std::optional<AudioPeaks>)> answer) { answer(peaks); },
                        .scratchParent = temporary / "scratch"};

    static constexpr const char* fiveItems = "# Review\n\n## Tasks\n\n"
                                             "- Fix the login: timeout? [0:02]\n"
                                             "- Ship it [0:04]\n"
                                             "- Write the notes [0:06]\n\n"
                                             "## Bugs\n\n"
                                             "- Crash on save [0:08]\n"
                                             "- Slow start [0:09]\n";

    EvidenceFixture() { std::filesystem::create_directories(temporary / "scratch"); }

    RecordingInfo addRecording(RecordingInfo::Kind kind = RecordingInfo::Kind::screen,
                               RecordingInfo::Stage summary = RecordingInfo::Stage::done,
                               const std::optional<std::string>& notes = std::string(fiveItems)) {
        RecordingInfo info;
        info.id = "r";
        info.createdAt = Date{} + std::chrono::hours(24 * 20000);
        info.kind = kind;
        info.videoFile = kind == RecordingInfo::Kind::audio ? "audio.m4a" : "screen.mp4";
        info.title = "Sprint review: week 3/4";
        info.summary = summary;
        std::filesystem::create_directories(library.folder(info.id));
        library.save(info);
        writeFileAtomically(library.file(info.id, info.videoFile), "media");
        if (notes) writeFileAtomically(library.file(info.id, "summary.md"), *notes);
        return info;
    }

    std::vector<std::string> scratchFolders() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temporary / "scratch"))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

// The names in a zip, in order.
std::vector<std::string> zipEntries(const std::filesystem::path& zip);

} // namespace tovrin
