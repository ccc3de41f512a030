// A recording made at test time (espeak-ng speech of the user on the microphone track and of
// another voice on the system-audio track, in a fragmented MPEG-4) goes through the whole
// post-recording queue: its sound read with FFmpeg, transcribed (by a scripted transcriber,
// or by the real engine when TOVRIN_WHISPER_MODEL names a model file), its speakers told
// apart by channel votes and our diarization, its notes written through a scripted engine,
// its title taken, and every stage recorded in recording.json.
#include <cstdlib>

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Processing/Diarizer.hpp"
#include "OrvelCore/Processing/EngineNotesStage.hpp"
#include "OrvelCore/Processing/RecordingAudio.hpp"
#include "OrvelCore/Processing/RecordingProcessor.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelCore/Transcription/WhisperSpeechEngine.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"
#include "Platform/Linux/ClusteringDiarizationEngine.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Support/FakeProcessingTranscriber.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/SpeechFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

struct Turn {
    bool user = false; // on the microphone; else on the system audio
    std::string text;
    double start = 0;
    double end = 0;
};

class ProcessingPipeline : public testing::Test {
protected:
    void SetUp() override {
        if (!SpeechFixtures::available()) GTEST_SKIP() << "espeak-ng and ffmpeg are needed to make the recording";
        queue.realTimeLimit = std::chrono::minutes(5);
        environment = [this](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return (folder / "home").string();
            if (name == "XDG_DATA_HOME") return (folder / "data").string();
            if (name == "XDG_CONFIG_HOME") return (folder / "config").string();
            return std::nullopt;
        };
    }

    // The recording folder "2025-01-02 10.00.00" with its media file and record.
    void makeRecording() {
        const std::pair<bool, const char*> lines[] = {
            {true, "Good morning, thanks for joining. Let us look at the budget for the next quarter."},
            {false, "Thanks. The hosting costs went up by almost twenty percent since the spring."},
            {true, "That is a lot. Please send me the numbers before Friday."},
            {false, "I will send them tomorrow, together with the travel costs."},
        };
        std::vector<float> microphone;
        std::vector<float> system;
        for (const auto& [user, text] : lines) {
            const auto speech = SpeechFixtures::speak(
                text, user ? SpeechFixtures::lowVoice() : SpeechFixtures::highVoice(), folder.path());
            const double start = double(microphone.size()) / 16000;
            auto& speaking = user ? microphone : system;
            auto& quiet = user ? system : microphone;
            speaking.insert(speaking.end(), speech.begin(), speech.end());
            quiet.insert(quiet.end(), speech.size(), 0.0f);
            turns.push_back({user, text, start, double(microphone.size()) / 16000});
            microphone.insert(microphone.end(), 8000, 0.0f);
            system.insert(system.end(), 8000, 0.0f);
        }
        duration = double(microphone.size()) / 16000;
        SpeechFixtures::writeRaw(microphone, folder / "microphone.f32");
        SpeechFixtures::writeRaw(system, folder / "system.f32");
        fs::create_directories(library.folder(id));
        SpeechFixtures::ffmpeg({"-f",
                                "f32le",
                                "-ar",
                                "16000",
                                "-ac",
                                "1",
                                "-i",
                                (folder / "microphone.f32").string(),
                                "-f",
                                "f32le",
                                "-ar",
                                "16000",
                                "-ac",
                                "1",
                                "-i",
                                (folder / "system.f32").string(),
                                "-f",
                                "lavfi",
                                "-i",
                                "testsrc=size=160x120:rate=5",
                                "-map",
                                "2:v",
                                "-map",
                                "0:a",
                                "-map",
                                "1:a",
                                "-ac:a:1",
                                "2",
                                "-shortest",
                                "-c:v",
                                "libx264",
                                "-c:a",
                                "aac",
                                "-ar",
                                "48000",
                                "-movflags",
                                "frag_keyframe+empty_moov+default_base_moof",
                                library.file(id, "Tovrin 2025-01-02 10.00.00.mp4").string()});
        RecordingInfo record;
        record.id = id;
        record.createdAt = queue.now();
        record.videoFile = "Tovrin 2025-01-02 10.00.00.mp4";
        record.duration = duration;
        record.hasMicrophone = true;
        record.hasSystemAudio = true;
        library.save(record);
    }

    // A transcriber that answers the script's lines at their times.
    std::shared_ptr<ProcessingTranscriber> scriptedTranscriber() {
        auto transcriber = std::make_shared<FakeProcessingTranscriber>(queue, "whisper-base");
        transcriber->loaded = true;
        transcriber->onTranscribe = [this](const std::vector<float>& samples) {
            EXPECT_NEAR(double(samples.size()) / 16000, duration, 0.5);
            RecordingTranscript transcript{"en", {}, std::nullopt};
            for (const Turn& turn : turns)
                transcript.segments.push_back({turn.start + 0.1, turn.end - 0.1, turn.text, std::nullopt});
            return transcript;
        };
        return transcriber;
    }

    // The real engine over the model file named by TOVRIN_WHISPER_MODEL, installed where a
    // finished download would leave it.
    std::shared_ptr<ProcessingTranscriber> realTranscriber(const fs::path& modelFile) {
        const TranscriptionModel model = InstalledModel::catalogueModel(modelFile);
        InstalledModel::installFile(modelFile, model, folder / "data");
        return processingTranscriber(WhisperTranscriber::make(
            {.mainQueue = queue,
             .engine = whisperEngine,
             .hub = std::make_shared<ModelHubClient>("http://127.0.0.1:9", ModelHubClient::Options{}),
             .environment = environment},
            model));
    }

    void process(std::shared_ptr<ProcessingTranscriber> transcriber, const std::string& summary = "claude") {
        SpeakerIdentification speakers({
            .trackCount = [this](const fs::path& media) { return reader.audioTrackCount(media); },
            .readTrack = [this](const fs::path& media, std::size_t track,
                                const SampleSink& sink) { RecordingAudio(reader).readTrack(media, track, sink); },
            .diarize = [this](const SampleFeed& samples) { return diarizer.diarize(samples); },
            .frameReadings = {},
        });
        notes = std::make_shared<EngineNotesStage>(EngineNotesStage::Services{
            .mainQueue = queue,
            .library = library,
            .live = live,
            .finalPass =
                [this](SummaryEngine::FinalPassRequest request, std::stop_token,
                       Completion<std::optional<SummaryEngine::Summary>> completion) {
                    requests.push_back(request);
                    request.onStart(1);
                    queue.post([completion] {
                        completion(Result<std::optional<SummaryEngine::Summary>>::success(SummaryEngine::Summary{
                            "Budget review", "# Budget review\n\n- Hosting costs went up by almost twenty percent.",
                            SummaryEngine::claude, "sonnet"}));
                    });
                },
            .hasSession = [] { return false; },
            .readers = std::nullopt,
            .accountName = [] { return std::nullopt; },
        });
        Settings settings = store.current();
        settings.recording.summary = summary;
        store.save(settings);

        RecordingProcessor processor({
            .mainQueue = queue,
            .clock = queue,
            .library = library,
            .settings = store,
            .live = live,
            .defaults = defaults,
            .transcriber = [transcriber] { return transcriber; },
            .context =
                [] {
                    return TranscriptionContext{"en", std::nullopt};
                },
            .makeTranscriber = [](const TranscriptionModel&) -> std::shared_ptr<ProcessingTranscriber> {
                return nullptr;
            },
            .isCached = [](const TranscriptionModel&) { return false; },
            .findModel = [](const std::string& name) { return ModelRegistry::find(name); },
            .audio = [this](const fs::path& media) { return RecordingAudio(reader).speechAudio(media); },
            .identifySpeakers =
                [&speakers](const SpeakerIdentification::Input& input) { return speakers.identify(input); },
            .notes = notes,
            .attendees = [](Date, double) { return std::vector<std::string>{}; },
            .accountFullName = [] { return std::nullopt; },
        });
        bool finished = false;
        processor.onFinished = [&](const std::string&, bool) { finished = true; };
        processor.enqueue(id);
        queue.runUntil([&] { return finished; });
        queue.runPending();
    }

    ManualMainQueue queue;
    TemporaryFolder folder;
    Paths::Environment environment;
    RecordingLibrary library{folder / "Videos/Tovrin"};
    SettingsStore store{folder / "config/tovrin/settings.json", [](const std::string&) {}};
    RecordingLive live{queue};
    UserDefaults defaults;
    FFmpegMediaReader reader;
    ClusteringDiarizationEngineFactory engines;
    Diarizer diarizer{engines, [this](std::string_view name) { return environment(name); }};
    WhisperSpeechEngine whisperEngine;
    std::shared_ptr<EngineNotesStage> notes;
    std::vector<SummaryEngine::FinalPassRequest> requests;
    std::vector<Turn> turns;
    double duration = 0;
    const std::string id = "2025-01-02 10.00.00";
    LogCapture log;
};

TEST_F(ProcessingPipeline, turnsARecordingIntoATranscriptWithSpeakersNotesAndATitle) {
    makeRecording();
    process(scriptedTranscriber());

    std::string expected = "# Untitled recording\n\n<!-- speakers: me=Me; Speaker 2 -->\n\n";
    for (const Turn& turn : turns)
        expected += "**[" + clockText(turn.start + 0.1) + "]** **" + (turn.user ? "Me" : "Speaker 2") + ":** " +
                    turn.text + "\n\n";
    EXPECT_EQ(readFile(library.file(id, "transcript.md")), expected);

    const RecordingInfo record = *library.load(id);
    EXPECT_EQ(record.transcript, RecordingInfo::Stage::done);
    EXPECT_EQ(record.summary, RecordingInfo::Stage::done);
    EXPECT_EQ(record.transcriptModel, "whisper-base");
    EXPECT_FALSE(record.improvesWith);
    EXPECT_EQ(record.language, "en");
    EXPECT_EQ(record.summaryEngine, "claude");
    EXPECT_EQ(record.summaryModel, "sonnet");
    EXPECT_FALSE(record.finalReviewStarted);
    EXPECT_EQ(record.title, "Budget review");
    EXPECT_EQ(readFile(library.file(id, "summary.md")),
              "# Budget review\n\n- Hosting costs went up by almost twenty percent.");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].sourceText.ends_with(expected));
    EXPECT_TRUE(log.contains("recording: speakers 2, none named in "));
}

// With the settings as installed the notes engine is Tovrin AI, which a build without the hosted
// service cannot reach: the record says so and how to choose another, and the log says it too.
TEST_F(ProcessingPipeline, notesTheChosenEngineCannotWriteSayWhy) {
    makeRecording();
    process(scriptedTranscriber(), Settings{}.recording.summary);
    const RecordingInfo record = *library.load(id);
    EXPECT_EQ(record.transcript, RecordingInfo::Stage::done);
    EXPECT_EQ(record.summary, RecordingInfo::Stage::skipped);
    EXPECT_EQ(record.summaryFailureCode, "engine_unavailable");
    const std::string reason = "Tovrin AI is not available in this build. Choose Claude Code or Codex for the summary "
                               "in Settings › Recording.";
    EXPECT_EQ(record.summaryFailure, reason);
    EXPECT_TRUE(log.contains("warning: summary: notes not written for " + id + ": " + reason));
    EXPECT_TRUE(requests.empty());
}

TEST_F(ProcessingPipeline, transcribesRealSpeechWithTheEngine) {
    const char* model = std::getenv("TOVRIN_WHISPER_MODEL");
    if (!model || !*model)
        GTEST_SKIP()
            << "TOVRIN_WHISPER_MODEL is not set; point it at a ggml Whisper model file to transcribe the recording";
    makeRecording();
    process(realTranscriber(model));
    const std::string transcript = readFile(library.file(id, "transcript.md")).value_or("");
    EXPECT_NE(transcript.find("<!-- speakers: me=Me; Speaker 2 -->"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("**Me:**"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("**Speaker 2:**"), std::string::npos) << transcript;
    EXPECT_EQ(library.load(id)->transcript, RecordingInfo::Stage::done);
    EXPECT_EQ(library.load(id)->summary, RecordingInfo::Stage::done);
}

} // namespace
} // namespace tovrin
