#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Processing/RecordingProcessor.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"
#include "Support/FakeLiveWork.hpp"
#include "Support/FakeNotesStage.hpp"
#include "Support/FakeProcessingTranscriber.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {

// A processor over a fresh recordings folder and settings file, with fake transcribers (the
// dictation model "base"; recording models made on demand), a fake notes stage, sound that
// the test puts in place, and a speaker pass that labels every segment with the recorder.
class ProcessorFixture : public testing::Test {
protected:
    using Stage = RecordingInfo::Stage;

    ProcessorFixture() {
        store = std::make_unique<SettingsStore>(folder / "config/settings.json", [](const std::string&) {});
        notes = std::make_shared<FakeNotesStage>(library);
        dictation = std::make_shared<FakeProcessingTranscriber>(queue, "base");
        dictation->loaded = true;
    }
    ~ProcessorFixture() override {
        dictation->forgetUnanswered();
        for (const auto& made : madeTranscribers) made->forgetUnanswered();
    }

    void makeProcessor() {
        processor = std::make_unique<RecordingProcessor>(RecordingProcessor::Services{
            .mainQueue = queue,
            .clock = queue,
            .library = library,
            .settings = *store,
            .live = live,
            .defaults = defaults,
            .transcriber =
                [this] {
                    if (dictationSeam) return dictationSeam();
                    return std::static_pointer_cast<ProcessingTranscriber>(dictation);
                },
            .context = [] { return TranscriptionContext{}; },
            .makeTranscriber =
                [this](const TranscriptionModel& model) {
                    auto made = std::make_shared<FakeProcessingTranscriber>(queue, model.id);
                    madeTranscribers.push_back(made);
                    if (onMake) onMake(*made);
                    return std::static_pointer_cast<ProcessingTranscriber>(made);
                },
            .isCached = [this](const TranscriptionModel& model) { return cached.count(model.id) > 0; },
            .findModel = [](const std::string& id) -> std::optional<TranscriptionModel> {
                if (id != "base" && id != "small" && id != "large") return std::nullopt;
                TranscriptionModel model;
                model.id = id;
                return model;
            },
            .audio =
                [this](const std::filesystem::path& media) -> std::shared_ptr<SpeechAudio> {
                    std::lock_guard lock(soundMutex);
                    ++soundReads;
                    if (soundFailure) throw std::runtime_error(*soundFailure);
                    return std::make_shared<HeldSpeechAudio>(std::vector<float>(16000, 0.1f));
                    (void)media;
                },
            .identifySpeakers =
                [this](const SpeakerIdentification::Input& input) {
                    std::lock_guard lock(soundMutex);
                    speakerInputs.push_back(input);
                    RecordingTranscript labelled = input.transcript;
                    for (auto& segment : labelled.segments)
                        segment.speaker = "Me";
                    if (!labelled.segments.empty()) labelled.roster = SpeakerRoster{"Me", {}, {}};
                    return labelled;
                },
            .notes = notes,
            .allowsCapture = [this] { return allowed; },
            .attendees = [](Date, double) { return std::vector<std::string>{"Ana Ruiz"}; },
            .accountFullName = [] { return std::optional<std::string>("Test User"); },
            .startLive = [this](const RecordingInfo&, const RecordingProcessor::LivePlan& plan,
                                std::function<void(RecordingProcessor::Segments)>)
                -> std::optional<RecordingProcessor::LiveWork> {
                livePlans.push_back(plan);
                return RecordingProcessor::LiveWork{liveTranscript, liveMeeting, liveMeeting};
            },
            .checkEngines = [this](const std::string& summarySetting) { checkedEngines.push_back(summarySetting); },
            .memory = {folder / "pressure", folder / "meminfo"},
        });
        processor->onChange = [this] { ++changes; };
        processor->onFinished = [this](const std::string& id, bool notesOnly) { finished.emplace_back(id, notesOnly); };
        processor->onSummaryReady = [this](const RecordingInfo& record) { summaries.push_back(record.id); };
        processor->onTranscriptImproved = [this](const std::string& id) { improved.push_back(id); };
        processor->onPreparingChange = [this](bool preparing) { preparations.push_back(preparing); };
    }

    static bool pendingOrRunning(Stage stage) { return stage == Stage::pending || stage == Stage::running; }

    void edit(const std::function<void(Settings&)>& change) {
        Settings settings = store->current();
        change(settings);
        store->save(settings);
    }

    // A recording folder with a media file and its record.
    RecordingInfo recording(const std::string& id, const std::function<void(RecordingInfo&)>& change = {}) {
        RecordingInfo record;
        record.id = id;
        record.createdAt = queue.now();
        record.kind = RecordingInfo::Kind::screen;
        record.videoFile = "Tovrin.mp4";
        record.duration = 10;
        record.hasMicrophone = true;
        record.title = "Call " + id;
        if (change) change(record);
        std::filesystem::create_directories(library.folder(id));
        writeFileAtomically(library.folder(id) / "Tovrin.mp4", "media");
        library.save(record);
        return record;
    }

    RecordingInfo stored(const std::string& id) { return *library.load(id); }
    std::optional<std::string> file(const std::string& id, const std::string& name) {
        return readFile(library.folder(id) / name);
    }

    void runJobs() {
        queue.runUntil([&] { return !processor->isRunning() && processor->queued().empty(); });
        queue.runPending();
    }

    // Waits for the improvement of `id` to end.
    void runImprovement(const std::string& id) {
        queue.runUntil([&] { return !processor->isImproving(id); });
        queue.runPending();
    }

    ManualMainQueue queue;
    TemporaryFolder folder;
    RecordingLibrary library{folder / "recordings"};
    std::unique_ptr<SettingsStore> store;
    RecordingLive live{queue};
    UserDefaults defaults;
    std::shared_ptr<FakeProcessingTranscriber> dictation;
    // What the processor is handed for the dictation transcriber, when not `dictation` itself.
    std::function<std::shared_ptr<ProcessingTranscriber>()> dictationSeam;
    std::vector<std::shared_ptr<FakeProcessingTranscriber>> madeTranscribers;
    std::function<void(FakeProcessingTranscriber&)> onMake;
    std::set<std::string> cached;
    std::mutex soundMutex;
    std::optional<std::string> soundFailure;
    int soundReads = 0;
    std::vector<SpeakerIdentification::Input> speakerInputs;
    std::shared_ptr<FakeNotesStage> notes;
    bool allowed = true;
    std::vector<RecordingProcessor::LivePlan> livePlans;
    std::vector<std::string> checkedEngines; // the summary settings probed ahead of live notes
    std::shared_ptr<FakeLiveTranscript> liveTranscript = std::make_shared<FakeLiveTranscript>(queue);
    std::shared_ptr<FakeLiveMeetingNotes> liveMeeting = std::make_shared<FakeLiveMeetingNotes>(queue);
    LogCapture log;
    std::unique_ptr<RecordingProcessor> processor;

    int changes = 0;
    std::vector<std::pair<std::string, bool>> finished;
    std::vector<std::string> summaries;
    std::vector<std::string> improved;
    std::vector<bool> preparations;
};

} // namespace tovrin
