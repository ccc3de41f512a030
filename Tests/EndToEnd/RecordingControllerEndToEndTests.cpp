#include <gtest/gtest.h>

#include "EndToEnd/CaptureSupport.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Processing/RecordingAudio.hpp"
#include "OrvelCore/Processing/RecordingProcessor.hpp"
#include "OrvelCore/Recording/MediaReaderProbe.hpp"
#include "OrvelCore/Recording/ProcessorPipeline.hpp"
#include "OrvelCore/Recording/RecordingController.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Platform/Linux/FFmpegMediaWriter.hpp"
#include "Platform/Linux/LinuxCapturePermissions.hpp"
#include "Platform/Linux/PulseAudioDevices.hpp"
#include "Platform/Linux/PulseAudioSource.hpp"
#include "Platform/Linux/PulseMicrophoneUsers.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/X11ScreenSource.hpp"
#include "Support/FakeAlertPresenter.hpp"
#include "Support/FakeLiveSpeechEngine.hpp"
#include "Support/FakeNotesStage.hpp"
#include "Support/FakeNotifier.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/FakeProcessingTranscriber.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/FakeStatusItem.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

// Qt last: its keyword macros must not reach the program's own headers.
#include <QCoreApplication>

using namespace std::chrono_literals;

namespace tovrin {
namespace {

namespace ct = capturetest;

// The controller over the real Linux capture stack (X11, PulseAudio, FFmpeg) and the real
// post-recording queue, on the Qt event loop and the real clock. The queue transcribes with a
// scripted transcriber and writes notes through a scripted notes stage; the seams of later
// subsystems (menu, windows, team) are fakes.
struct LinuxRecording {
    LinuxRecording()
        : settings(home / "config/settings.json", [](const std::string&) {})
        , library{home / "Videos/Tovrin"}
        , live(clock)
        , notes(std::make_shared<FakeNotesStage>(library))
        , transcriber(std::make_shared<FakeProcessingTranscriber>(queue, "base"))
        , processor(processorServices())
        , liveWork(LiveWorkStarter::Services{{queue, speech, nullptr}, {queue, clock}, {}, settings})
        , pipeline(processor, liveWork, library, reader, queue)
        , recorders(RecorderServices{queue, clock, audio, devices, screens, writers, permissions})
        , probe(reader)
        , inputs(devices)
        , notifications(notifier, queue, [] { return false; }) {}

    RecordingProcessor::Services processorServices() {
        transcriber->loaded = true;
        transcriber->onTranscribe = [](const std::vector<float>& samples) {
            return RecordingTranscript{
                "en", {{0, double(samples.size()) / 16000, "A short test recording.", std::nullopt}}, std::nullopt};
        };
        return {
            .mainQueue = queue,
            .clock = clock,
            .library = library,
            .settings = settings,
            .live = live,
            .defaults = defaults,
            .transcriber = [this] { return std::static_pointer_cast<ProcessingTranscriber>(transcriber); },
            .context = [] { return TranscriptionContext{}; },
            .makeTranscriber =
                [this](const TranscriptionModel&) {
                    return std::static_pointer_cast<ProcessingTranscriber>(transcriber);
                },
            .isCached = [](const TranscriptionModel&) { return true; },
            .findModel = [](const std::string&) { return std::nullopt; },
            .audio = [this](const std::filesystem::path& media) { return RecordingAudio(reader).speechAudio(media); },
            .identifySpeakers = [](const SpeakerIdentification::Input& input) { return input.transcript; },
            .notes = notes,
            .allowsCapture = [] { return true; },
            .attendees = [](Date, double) { return std::vector<std::string>{}; },
            .accountFullName = [] { return std::nullopt; },
            .startLive = liveStarter(),
            .memory = {home / "pressure", home / "meminfo"},
        };
    }
    LiveWorkStarter::Start liveStarter() {
        return [this](const RecordingInfo& record, const RecordingProcessor::LivePlan& plan,
                      std::function<void(RecordingProcessor::Segments)> onSegments) {
            return liveWork.starter()(record, plan, std::move(onSegments));
        };
    }

    RecordingController& make() {
        Settings next = settings.current();
        next.recording.framesPerSecond = 10;
        next.recording.openOnStop = false;
        next.recording.liveTranscription = "off";
        next.recording.speakers = false;
        settings.save(next);
        controller = std::make_unique<RecordingController>(RecordingController::Services{
            .mainQueue = queue,
            .clock = clock,
            .settings = settings,
            .menuBar = menuBar,
            .library = library,
            .live = live,
            .pipeline = pipeline,
            .team = team,
            .recorders = recorders,
            .media = probe,
            .screens = screens,
            .microphoneUsers = microphoneUsers,
            .permissions = permissions,
            .inputs = inputs,
            .access = access,
            .alerts = alerts,
            .notifications = notifications,
            .workspace = workspace,
            .pasteboard = pasteboard,
            .shortcuts = shortcuts,
            .shortcutStatus = shortcutStatus,
            .updateStatus = updateStatus,
            .defaults = defaults,
            .evidence = evidence,
            .sourcePicker = sourcePicker,
            .relaunch = [] {},
            .isApp = [] { return false; },
            .didMigrate = [] { return false; },
            .environment = [this](std::string_view name) -> std::optional<std::string> {
                if (name == "HOME") return home.path().string();
                return std::nullopt;
            },
            .calendarAccountNames = {},
            .indicatorSurfaces = nullptr,
        });
        return *controller;
    }

    void waitFor(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    int argc = 1;
    char name[6] = "tests";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
    QtMainQueue queue;
    SystemClock clock;
    TemporaryFolder home;
    SettingsStore settings;
    RecordingLibrary library;
    RecordingLive live;
    UserDefaults defaults;
    FFmpegMediaReader reader;
    FakeLiveSpeechEngine speech;
    std::shared_ptr<FakeNotesStage> notes;
    std::shared_ptr<FakeProcessingTranscriber> transcriber;
    RecordingProcessor processor;
    RecordingLiveWork liveWork;
    ProcessorPipeline pipeline;
    NoTeamSync team;
    PulseConnection connection;
    PulseAudioDevices devices{connection};
    PulseAudioSource audio{connection};
    X11ScreenSource screens;
    PulseMicrophoneUsers microphoneUsers{connection, queue};
    FFmpegMediaWriterFactory writers;
    LinuxCapturePermissions permissions;
    CaptureRecorders recorders;
    MediaReaderProbe probe;
    InputDevice inputs;
    OpenAppAccess access;
    FakeAlertPresenter alerts;
    FakeNotifier notifier;
    RecordingNotifications notifications;
    FakeWorkspace workspace;
    FakePasteboard pasteboard;
    FakeShortcutRegistrar shortcuts;
    ShortcutStatus shortcutStatus;
    UpdateStatus updateStatus;
    FakeStatusItem statusItem;
    MenuBarController menuBar{{.mainQueue = queue, .clock = clock, .statusItem = statusItem, .access = access,
                               .updates = updateStatus}};
    FakeEvidenceExporter evidence;
    FakeSourcePicker sourcePicker;
    std::unique_ptr<RecordingController> controller;
};

TEST(RecordingControllerEndToEnd, aRealScreenRecordingIsSavedAndProcessedIntoItsFolder) {
    if (const auto missing = ct::missingDisplayAndSound()) GTEST_SKIP() << *missing;
    LogCapture log;
    LinuxRecording desktop;
    auto& controller = desktop.make();
    using State = RecordingController::State;

    // The saved length is checked against the wall time the recording had, which a loaded
    // machine stretches past the three seconds waited here.
    const auto asked = std::chrono::steady_clock::now();
    controller.toggle("menu");
    desktop.waitFor([&] { return controller.state() == State::recording; });
    ASSERT_EQ(controller.state(), State::recording) << "the recording did not start";
    const auto started = std::chrono::steady_clock::now();
    const std::string id = *controller.activeID();
    EXPECT_TRUE(desktop.library.load(id)->writing) << "the record is kept from the start";

    desktop.waitFor([] { return false; }, 3s);
    EXPECT_EQ(controller.state(), State::recording) << "the health ticker stopped a working capture";
    EXPECT_EQ(controller.verdict(), CaptureWatchdog::Verdict::ok());

    const auto stopping = std::chrono::steady_clock::now();
    controller.toggle("menu");
    desktop.waitFor([&] { return controller.state() == State::idle; });
    ASSERT_EQ(controller.state(), State::idle);
    const auto stopped = std::chrono::steady_clock::now();

    const auto saved = desktop.library.load(id);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->writing);
    const auto seconds = [](auto span) { return std::chrono::duration<double>(span).count(); };
    EXPECT_GE(saved->duration, seconds(stopping - started) - 1.0) << "the recording lost its end";
    EXPECT_LE(saved->duration, seconds(stopped - asked) + 0.5) << "the recording is longer than it ran";
    EXPECT_EQ(saved->width, 1280);
    EXPECT_EQ(saved->height, 800);
    EXPECT_GT(saved->bytes, 0);
    EXPECT_TRUE(saved->hasMicrophone);
    EXPECT_FALSE(saved->partial);
    EXPECT_TRUE(std::filesystem::exists(desktop.library.file(id, saved->videoFile)));
    EXPECT_FALSE(std::filesystem::exists(desktop.home / ".local/share/tovrin/recording.state"));
    EXPECT_TRUE(log.contains("recording: saved 0:0"));

    // The queue takes it from there: the sound read back from the file, the transcript and
    // the notes written into the folder, every stage recorded.
    desktop.waitFor([&] {
        const auto record = desktop.library.load(id);
        return record && record->transcript == RecordingInfo::Stage::done &&
               record->summary == RecordingInfo::Stage::done && !desktop.processor.isRunning();
    });
    const auto processed = desktop.library.load(id);
    ASSERT_TRUE(processed);
    EXPECT_EQ(processed->transcript, RecordingInfo::Stage::done);
    EXPECT_EQ(processed->summary, RecordingInfo::Stage::done);
    EXPECT_EQ(desktop.transcriber->transcriptions, 1);
    ASSERT_EQ(desktop.transcriber->sampleCounts.size(), 1u);
    EXPECT_NEAR(double(desktop.transcriber->sampleCounts[0]) / 16000, saved->duration, 1.0)
        << "the queue read the recorded sound back";
    const auto transcript = readFile(desktop.library.file(id, "transcript.md"));
    ASSERT_TRUE(transcript);
    EXPECT_NE(transcript->find("A short test recording."), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(desktop.library.file(id, "summary.md")));
    ASSERT_EQ(desktop.menuBar.state().recent.size(), 1u);
    EXPECT_EQ(desktop.menuBar.state().recent[0].id, id);
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST(RecordingControllerEndToEnd, aRecordingLeftBeingWrittenByAProcessThatDiedIsRecoveredAndProcessedAtLaunch) {
    if (const auto missing = ct::missingDisplayAndSound()) GTEST_SKIP() << *missing;
    LinuxRecording desktop;
    RecordingInfo left =
        desktop.library.create(std::chrono::system_clock::now() - std::chrono::minutes(5), RecordingInfo::Kind::screen);
    left.title = "Design review";
    left.source = "Zoom";
    left.writing = true;
    left.writer = RecordingWriter{999999, 1, "a boot long gone"};
    desktop.library.save(left);
    const auto media = desktop.library.file(left.id, left.videoFile);
    const auto made = ct::run("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=10 -f lavfi -i "
                              "sine=frequency=440 -t 3 -c:v libx264 -c:a aac -movflags +frag_keyframe+empty_moov '" +
                              media.string() + "'");
    if (made.status != 0) GTEST_SKIP() << "the ffmpeg tool cannot make the left-over media file here";
    std::filesystem::last_write_time(media, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    ASSERT_TRUE(desktop.library.all().empty()) << "a record being written is not listed";

    desktop.make();
    desktop.waitFor([&] {
        const auto record = desktop.library.load(left.id);
        return record && record->summary == RecordingInfo::Stage::done;
    });
    const auto recovered = desktop.library.load(left.id);
    ASSERT_TRUE(recovered);
    EXPECT_FALSE(recovered->writing);
    EXPECT_FALSE(recovered->writer);
    EXPECT_TRUE(recovered->partial);
    EXPECT_NEAR(recovered->duration, 3.0, 0.5);
    EXPECT_EQ(recovered->title, "Design review") << "what the start saved survives the crash";
    EXPECT_EQ(recovered->source, std::optional<std::string>("Zoom"));
    EXPECT_EQ(recovered->transcript, RecordingInfo::Stage::done);
    EXPECT_EQ(desktop.library.all().size(), 1u);
}

} // namespace
} // namespace tovrin
