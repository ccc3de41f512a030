#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/SummaryFailureCodes.hpp"
#include "OrvelCore/Processing/NotesStage.hpp"

namespace tovrin {

// A notes stage that writes the notes the test gives it (or none) the way the real stage
// records them, and remembers what it was asked.
class FakeNotesStage final : public NotesStage {
public:
    class Visual final : public VisualContext {
    public:
        bool cancelled = false;
        std::filesystem::path media;
        void cancel() override { cancelled = true; }
    };

    explicit FakeNotesStage(RecordingLibrary library)
        : m_library(std::move(library)) {}

    bool writes = true;                                    // canWrite
    Unavailable whyNot{engineUnavailableCode, "No engine in this test."};
    std::optional<std::string> notes = "# Notes\n\n- one"; // none: no engine wrote notes
    bool holdRuns = false;
    std::vector<Job> jobs;
    std::vector<std::shared_ptr<Visual>> visuals;

    bool canWrite(const Settings&) override { return writes; }
    Unavailable unavailable(const Settings&) override { return whyNot; }
    std::shared_ptr<VisualContext> startVisualContext(const std::filesystem::path& media,
                                                      const std::filesystem::path&) override {
        auto visual = std::make_shared<Visual>();
        visual->media = media;
        visuals.push_back(visual);
        return visual;
    }
    void run(Job job, Host host, Completion<void> completion) override {
        jobs.push_back(job);
        auto finish = [this, job = std::move(job), host = std::move(host),
                       completion = std::move(completion)]() mutable {
            RecordingInfo record = job.record;
            if (notes) {
                RecordingLibrary::writePrivate(*notes, m_library.file(record.id, "summary.md"));
                record.summary = RecordingInfo::Stage::done;
                record.summaryEngine = "included";
            } else {
                record.summary = job.summaryExisted ? RecordingInfo::Stage::done : RecordingInfo::Stage::failed;
            }
            host.save(record);
            if (notes) host.summaryReady(record);
            completion(Result<void>::success());
        };
        if (holdRuns) {
            m_held.push_back(std::move(finish));
            return;
        }
        finish();
    }
    void releaseRuns() {
        auto held = std::move(m_held);
        m_held.clear();
        for (auto& finish : held)
            finish();
    }

private:
    RecordingLibrary m_library;
    std::vector<std::function<void()>> m_held;
};

} // namespace tovrin
