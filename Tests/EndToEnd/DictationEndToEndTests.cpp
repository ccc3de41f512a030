// Dictation from the key to the text, on the real desktop of scripts/test-env: the right Ctrl
// key held through XTEST while espeak-ng speech plays into a private PulseAudio sink whose
// monitor is the microphone; the words go into a small test window in its own process.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#include "DictationDesktop.hpp"
#include "EndToEnd/CaptureSupport.hpp"
#include "OrvelCore/Capture/AudioCapture.hpp"
#include "OrvelCore/Dictation/DictationController.hpp"
#include "OrvelCore/Dictation/HotkeyMonitor.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Transcription/FileDigest.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelCore/Transcription/ModelStorage.hpp"
#include "OrvelCore/Transcription/WhisperSpeechEngine.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"
#include "Platform/Linux/AtspiAccessibility.hpp"
#include "Platform/Linux/FFmpegAudioResampler.hpp"
#include "Platform/Linux/LinuxCapturePermissions.hpp"
#include "Platform/Linux/PulseAudioDevices.hpp"
#include "Platform/Linux/PulseAudioSource.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/QtPasteboard.hpp"
#include "Platform/Linux/X11GlobalShortcuts.hpp"
#include "Platform/Linux/X11KeyEventSource.hpp"
#include "Platform/Linux/X11KeyboardSynthesis.hpp"
#include "OrvelCore/Dictations/DictationAudio.hpp"
#include "OrvelCore/Dictations/DictationKeeper.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "Platform/Linux/FFmpegMediaWriter.hpp"
#include "OrvelCore/Dictations/DictationAudioPlayer.hpp"
#include "OrvelCore/Dictations/DictationRowModel.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Platform/Linux/PulseAudioFilePlayers.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/FakeDictationArchive.hpp"
#include "Support/FakeTranscriber.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
namespace ct = capturetest;
namespace fs = std::filesystem;
using DictationDesktop::waitFor;

std::optional<std::string> missingDesktop() {
    if (auto why = DictationDesktop::missing(true)) return why;
    if (auto why = ct::missingSound()) return why;
    return std::nullopt;
}

// Every part of the dictation road, real except the transcriber, which answers with a fixed
// sentence once it has been given audio with sound in it.
class DictationRoad {
public:
    // With no transcriber given, a fake one answers.
    // With no archive given, a fake one takes the finished dictations.
    explicit DictationRoad(const std::string& microphone, std::shared_ptr<Transcriber> realTranscriber = nullptr,
                           DictationArchive* keeper = nullptr)
        : m_capture(CaptureMode::hal, {m_source, m_inputs, m_permissions, m_resamplers, m_clock}) {
        m_inputs.setPreferredUID(microphone);
        m_capture.spoolFolder = m_folder / "dictation-spool";
        m_capture.standBy(); // as the daemon does at start-up
        transcriber->answer = [this](FakeTranscriber& fake, std::size_t index) {
            heardSound = ct::rms(fake.requests[index].samples) > 0.01;
            fake.succeed(index, heardSound ? "hello from the test" : "");
        };
        std::shared_ptr<Transcriber> used = realTranscriber;
        if (!used) used = transcriber;
        DictationController::Services services{m_queue,
                                               m_clock,
                                               m_inputs,
                                               [this] { return FocusSnapshot::capture(m_accessibility, m_clock); },
                                               [this](pid_t pid) { return m_accessibility.applicationName(pid); },
                                               [] { return true; },
                                               [] { return true; },
                                               false,
                                               {},
                                               {}};
        controller = std::make_unique<DictationController>(
            m_capture, used, std::vector<std::shared_ptr<TranscriptProcessor>>{},
            std::vector<DictationObserver*>{&observer}, false, m_delivery, keeper ? keeper : &archive,
            [] { return TranscriptionContext{}; }, std::move(services));
        controller->finishHandsFree = [this] { m_monitor.endHandsFree(); };
        m_monitor.install([this](HotkeyEvent event) {
            switch (event) {
            case HotkeyEvent::armed: controller->arm(); break;
            case HotkeyEvent::pressed: controller->press(); break;
            case HotkeyEvent::released: controller->release(); break;
            case HotkeyEvent::cancelled: controller->cancel(); break;
            case HotkeyEvent::locked: controller->lock(); break;
            }
        });
    }

    std::shared_ptr<FakeTranscriber> transcriber = std::make_shared<FakeTranscriber>();
    std::atomic<bool> heardSound{false};
    QtMainQueue& mainQueue() { return m_queue; }
    FakeDictationArchive archive;
    RecordingDictationObserver observer;
    std::unique_ptr<DictationController> controller;

private:
    TemporaryFolder m_folder;
    QtMainQueue m_queue;
    SystemClock m_clock;
    PulseConnection m_connection;
    PulseAudioDevices m_devices{m_connection};
    PulseAudioSource m_source{m_connection};
    FFmpegAudioResamplerFactory m_resamplers;
    LinuxCapturePermissions m_permissions;
    InputDevice m_inputs{m_devices};
    AudioCapture m_capture;
    X11InjectionGuard m_guard;
    X11KeyEventSource m_keys{m_guard};
    X11GlobalShortcuts m_shortcuts;
    HotkeyMonitor m_monitor{m_queue, m_clock, m_keys, m_shortcuts, DictationTrigger(HotkeyKey::rightControl)};
    AtspiAccessibility m_accessibility;
    QtPasteboard m_pasteboard;
    X11KeyboardSynthesis m_synthesis{m_guard};
    PasteboardSession m_session{m_pasteboard, m_synthesis, m_queue};
    TextInjector m_injector{InjectMode::paste, m_session, m_synthesis};
    TextDelivery m_delivery{m_injector, [] { return NothingFocusedBehavior::saveNote; },
                            [this] { return FocusSnapshot::capture(m_accessibility, m_clock); }, [] { return false; }};
};

// Holds right Ctrl while the speech plays, then lets go.
void holdTheKeyWhileSpeaking(const ct::PrivateSoundDevices& devices, const ct::Speech& speech) {
    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    waitFor([] { return false; }, 500ms); // past the hold threshold; the microphone opens
    std::atomic<bool> played{false};
    std::thread player([&] {
        devices.play(speech.file);
        played = true;
    });
    waitFor([&] { return played.load(); }, 20s);
    player.join();
    waitFor([] { return false; }, 200ms);
    keyboard.release(XK_Control_R);
}

// A kind of microphone a user's sound server makes, on PulseAudio or on PipeWire's.
struct FirstWordsCase {
    const char* name;
    ct::PrivateSoundDevices::Microphone microphone;
    bool onPipeWire;
};

class DictationFirstWords : public ::testing::TestWithParam<FirstWordsCase> {};

// Between dictations nothing keeps a user's sound server busy: the sink that feeds the
// microphone idles. Speech that starts 0.1 s after the key goes down is kept from its first
// word, and the microphone runs well before that.
TEST_P(DictationFirstWords, speechStartingRightAfterThePressIsKeptFromItsFirstWord) {
    if (const auto why = missingDesktop()) GTEST_SKIP() << *why;
    DictationDesktop::ensureApplication();
    TemporaryFolder folder;
    std::optional<ct::PipeWireSoundServer> pipeWire;
    if (GetParam().onPipeWire) {
        pipeWire.emplace(folder.path());
        if (const auto& why = pipeWire->missing()) GTEST_SKIP() << *why;
    }
    const ct::Speech speech = ct::speak("hello there, these are the first words", folder / "speech.wav");
    const double spoken = ct::soundSpan(speech.samples, speech.sampleRate);
    ASSERT_GT(spoken, 1.0);
    ct::PrivateSoundDevices devices("tovrin_first_words", ct::PrivateSoundDevices::Sink::idle, GetParam().microphone);
    DictationRoad road(devices.microphone());
    // The daemon runs a while before the first dictation: long enough for an idle sink to
    // settle into its longest blocks.
    waitFor([] { return false; }, 6s);

    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    waitFor([] { return false; }, 100ms);
    std::atomic<bool> played{false};
    std::thread player([&] {
        devices.play(speech.file);
        played = true;
    });
    waitFor([&] { return played.load(); }, 20s);
    player.join();
    waitFor([] { return false; }, 300ms);
    keyboard.release(XK_Control_R);

    ASSERT_TRUE(waitFor([&] { return !road.transcriber->requests.empty() || !road.observer.failures.empty(); }, 20s))
        << "nothing reached the transcriber";
    ASSERT_FALSE(road.transcriber->requests.empty());
    const auto& kept = road.transcriber->requests[0].samples;
    // An echo canceller's gain control may turn a quiet last syllable under any threshold, so
    // the speech is found in the kept audio by its shape, not by where sound begins and ends.
    const double lost = ct::lostAtStart(kept, AudioCapture::targetSampleRate, speech);
    EXPECT_LT(lost, 0.1) << "kept " << double(kept.size()) / AudioCapture::targetSampleRate << " s with "
                         << ct::soundSpan(kept, AudioCapture::targetSampleRate) << " s of sound; the first "
                         << lost << " s of the " << spoken << " s of speech are lost";
    // The kept audio runs from the early start, about as long as the key was down.
    EXPECT_GT(double(kept.size()) / AudioCapture::targetSampleRate, speech.seconds() + 0.2);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfMicrophone, DictationFirstWords,
    ::testing::Values(FirstWordsCase{"remapped", ct::PrivateSoundDevices::Microphone::remapped, false},
                      FirstWordsCase{"echoCancelledSpeex", ct::PrivateSoundDevices::Microphone::echoCancelledSpeex, false},
                      FirstWordsCase{"echoCancelledWebrtc", ct::PrivateSoundDevices::Microphone::echoCancelledWebrtc, false},
                      FirstWordsCase{"remappedOnPipeWire", ct::PrivateSoundDevices::Microphone::remapped, true},
                      FirstWordsCase{"echoCancelledOnPipeWire", ct::PrivateSoundDevices::Microphone::echoCancelledWebrtc,
                                     true}),
    [](const ::testing::TestParamInfo<FirstWordsCase>& kind) { return std::string(kind.param.name); });

class DictationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = missingDesktop()) GTEST_SKIP() << *why;
        DictationDesktop::ensureApplication();
        speech = ct::speak("hello from the test", folder / "speech.wav");
        devices = std::make_unique<ct::PrivateSoundDevices>("tovrin_dictation_road");
    }

    TemporaryFolder folder;
    ct::Speech speech;
    std::unique_ptr<ct::PrivateSoundDevices> devices;
    LogCapture log;
};

TEST_F(DictationEndToEnd, holdingTheKeyWhileSpeakingTypesTheWordsIntoTheFocusedField) {
    DictationDesktop::TestWindow window("text");
    ASSERT_TRUE(window.waitUntilReady());
    DictationRoad road(devices->microphone());
    holdTheKeyWhileSpeaking(*devices, speech);
    ASSERT_TRUE(waitFor([&] { return !road.observer.results.empty() || !road.observer.failures.empty(); }, 20s))
        << "no end of the dictation";
    EXPECT_TRUE(road.heardSound) << "the microphone did not hear the speech";
    EXPECT_TRUE(waitFor([&] { return window.report() && window.report()->text == "hello from the test "; }, 10s))
        << (window.report() ? window.report()->text : "no report");
    ASSERT_EQ(road.observer.results.size(), 1u);
    EXPECT_EQ(road.observer.results[0].outcome, DeliveryOutcome::pasted());
    EXPECT_EQ(road.observer.results[0].app, "DictationTestWindow");
    EXPECT_TRUE(AudioSpool::leftovers(folder / "dictation-spool").empty());
}

TEST_F(DictationEndToEnd, aPasswordFieldGetsTheWordsSavedNotTyped) {
    DictationDesktop::TestWindow window("password");
    ASSERT_TRUE(window.waitUntilReady());
    DictationRoad road(devices->microphone());
    holdTheKeyWhileSpeaking(*devices, speech);
    ASSERT_TRUE(waitFor([&] { return !road.observer.results.empty() || !road.observer.failures.empty(); }, 20s));
    ASSERT_EQ(road.observer.results.size(), 1u);
    EXPECT_EQ(road.observer.results[0].outcome, DeliveryOutcome::saved(SaveReason::secureField));
    ASSERT_EQ(road.archive.kept.size(), 1u);
    EXPECT_EQ(road.archive.kept[0].reason, SaveReason::secureField);
    waitFor([] { return false; }, 500ms);
    EXPECT_EQ(window.report()->password, "");
    EXPECT_TRUE(log.contains("  secure field focused at recording start; not pasted"));
}

// The same two fields drawn by GTK, whose accessible trees differ from Qt's: GTK 4 marks only
// its windows as shown on screen, its fields as visible.
class DictationIntoAGtkWindow : public DictationEndToEnd,
                                public ::testing::WithParamInterface<DictationDesktop::Toolkit> {
protected:
    void SetUp() override {
        DictationEndToEnd::SetUp();
        if (IsSkipped()) return;
        if (const auto why = DictationDesktop::TestWindow::missing(GetParam())) GTEST_SKIP() << *why;
    }
};

INSTANTIATE_TEST_SUITE_P(EachGtk, DictationIntoAGtkWindow,
                         ::testing::Values(DictationDesktop::Toolkit::gtk3, DictationDesktop::Toolkit::gtk4),
                         [](const ::testing::TestParamInfo<DictationDesktop::Toolkit>& toolkit) {
                             return std::string(toolkit.param == DictationDesktop::Toolkit::gtk3 ? "gtk3" : "gtk4");
                         });

TEST_P(DictationIntoAGtkWindow, theWordsArePastedIntoItsFocusedTextField) {
    DictationDesktop::TestWindow window(GetParam(), "text");
    ASSERT_TRUE(window.waitUntilReady()) << "the GTK window did not take the focus";
    DictationRoad road(devices->microphone());
    holdTheKeyWhileSpeaking(*devices, speech);
    ASSERT_TRUE(waitFor([&] { return !road.observer.results.empty() || !road.observer.failures.empty(); }, 20s))
        << "no end of the dictation";
    ASSERT_EQ(road.observer.results.size(), 1u);
    EXPECT_EQ(road.observer.results[0].outcome, DeliveryOutcome::pasted());
    EXPECT_EQ(road.observer.results[0].app, "DictationTestWindowGtk");
    EXPECT_TRUE(waitFor([&] { return window.report() && window.report()->text == "hello from the test "; }, 10s))
        << (window.report() ? window.report()->text : "no report");
}

TEST_P(DictationIntoAGtkWindow, itsFocusedPasswordFieldGetsTheWordsSavedNotTyped) {
    DictationDesktop::TestWindow window(GetParam(), "password");
    ASSERT_TRUE(window.waitUntilReady()) << "the GTK window did not take the focus";
    DictationRoad road(devices->microphone());
    holdTheKeyWhileSpeaking(*devices, speech);
    ASSERT_TRUE(waitFor([&] { return !road.observer.results.empty() || !road.observer.failures.empty(); }, 20s));
    ASSERT_EQ(road.observer.results.size(), 1u);
    EXPECT_EQ(road.observer.results[0].outcome, DeliveryOutcome::saved(SaveReason::secureField));
    ASSERT_EQ(road.archive.kept.size(), 1u);
    EXPECT_EQ(road.archive.kept[0].reason, SaveReason::secureField);
    EXPECT_TRUE(log.contains("  secure field focused at recording start; not pasted"));
    waitFor([] { return false; }, 500ms);
    ASSERT_TRUE(window.report());
    EXPECT_EQ(window.report()->password, "");
}

TEST_F(DictationEndToEnd, aPastedDictationIsKeptInTheHistoryWithItsAudio) {
    DictationDesktop::TestWindow window("text");
    ASSERT_TRUE(window.waitUntilReady());
    QtMainQueue queue;
    QtPasteboard pasteboard;
    SerialQueue encodings("dictation audio");
    SerialQueue writes("dictation history");
    FFmpegMediaWriterFactory writers;
    DictationHistory history(folder / "dictations.json", folder / "dictation-audio",
                             [] { return HistoryRetention::month; });
    DictationSettings settings;
    settings.keepDictationAudio = true;
    DictationKeeper keeper({.history = history,
                            .notes = VoiceNotes{RecordingLibrary{folder / "recordings"}},
                            .settings = [&] { return settings; },
                            .pasteboard = pasteboard,
                            .mainQueue = queue,
                            .background = [&](std::function<void()> task) { encodings.post(std::move(task)); },
                            .historyWrites = [&](std::function<void()> task) { writes.post(std::move(task)); },
                            .encode =
                                [&](const std::vector<float>& samples, const fs::path& file) {
                                    return encodeDictationAudio(writers, samples, file);
                                }});
    DictationRoad road(devices->microphone(), nullptr, &keeper);
    holdTheKeyWhileSpeaking(*devices, speech);
    ASSERT_TRUE(waitFor([&] { return !road.observer.results.empty() || !road.observer.failures.empty(); }, 20s));

    bool encoded = false;
    keeper.waitForEncoding([&] { encoded = true; });
    ASSERT_TRUE(waitFor([&] { return encoded; }, 20s)) << "the encoding did not finish";
    const auto entries = history.load();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "hello from the test");
    EXPECT_EQ(entries[0].kept, FinishedDictation::Kept::pasted);
    EXPECT_EQ(entries[0].app, "DictationTestWindow");
    ASSERT_TRUE(entries[0].audioFile);
    const auto probed = ct::probe(folder / "dictation-audio" / *entries[0].audioFile);
    ASSERT_TRUE(probed) << "ffprobe cannot read the kept audio";
    EXPECT_EQ((*probed)["streams"][0]["codec_name"], "aac");
}

TEST_F(DictationEndToEnd, withNothingFocusedItBecomesAListedVoiceNoteWhoseAudioPlays) {
    QtMainQueue queue;
    QtPasteboard pasteboard;
    SerialQueue encodings("dictation audio");
    SerialQueue writes("dictation history");
    FFmpegMediaWriterFactory writers;
    DictationHistory history(folder / "dictations.json", folder / "dictation-audio",
                             [] { return HistoryRetention::month; });
    const RecordingLibrary library{folder / "recordings"};
    DictationKeeper keeper({.history = history,
                            .notes = VoiceNotes{library},
                            .settings = [] { return DictationSettings{}; },
                            .pasteboard = pasteboard,
                            .mainQueue = queue,
                            .background = [&](std::function<void()> task) { encodings.post(std::move(task)); },
                            .historyWrites = [&](std::function<void()> task) { writes.post(std::move(task)); },
                            .encode =
                                [&](const std::vector<float>& samples, const fs::path& file) {
                                    return encodeDictationAudio(writers, samples, file);
                                }});
    DictationRoad road(devices->microphone(), nullptr, &keeper);
    holdTheKeyWhileSpeaking(*devices, speech);
    ASSERT_TRUE(waitFor([&] { return !road.observer.results.empty() || !road.observer.failures.empty(); }, 20s));
    bool encoded = false;
    keeper.waitForEncoding([&] { encoded = true; });
    ASSERT_TRUE(waitFor([&] { return encoded; }, 20s)) << "the encoding did not finish";

    const auto notes = library.all();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, RecordingInfo::Kind::voiceNote);
    ASSERT_FALSE(notes[0].videoFile.empty());
    DictationsPage page;
    page.dictations = history.load();
    page.recordings = notes;
    page.library = library;
    page.dictationHistory = &history;
    ASSERT_EQ(page.dictations.size(), 1u);
    EXPECT_EQ(page.dictations[0].kept, FinishedDictation::Kept::voiceNote);

    // Its row plays the note's audio into the default sink, where the monitor hears it.
    FFmpegMediaReader reader;
    PulseAudioFilePlayers players(reader);
    DictationAudioPlayer audio(players, queue);
    DictationRowModel row(page, page.dictations[0], audio, pasteboard, queue);
    ASSERT_TRUE(row.voiceNoteID());
    BackgroundProcess listener("/usr/bin/parec", {"-d", "@DEFAULT_MONITOR@", "--format=float32le", "--rate=16000",
                                                  "--channels=1", "--raw"},
                               {}, folder.path());
    waitFor([] { return false; }, 300ms);
    row.toggleAudio();
    EXPECT_TRUE(row.isPlaying());
    EXPECT_TRUE(waitFor([&] { return !row.isPlaying(); }, 20s)) << "the sound never reached its end";
    listener.signal(SIGTERM);
    listener.wait();
    const std::string heard = listener.output();
    std::vector<float> samples(heard.size() / sizeof(float));
    std::memcpy(samples.data(), heard.data(), samples.size() * sizeof(float));
    EXPECT_GT(ct::rms(samples), 0.005) << "the default sink's monitor heard nothing";
}

// The same road with the on-device engine, when a model file is given.
TEST_F(DictationEndToEnd, withTheRealEngineTheSpokenWordsAreTyped) {
    const char* path = std::getenv("TOVRIN_WHISPER_MODEL");
    if (!path || !*path) {
        GTEST_SKIP() << "TOVRIN_WHISPER_MODEL is not set; point it at a ggml Whisper model file (such as "
                        "ggml-base.en.bin) to dictate through the real engine";
    }
    const fs::path modelFile = path;
    TranscriptionModel model = *ModelRegistry::find("whisper-base.en");
    for (const auto& entry : ModelRegistry::models()) {
        if (ModelStorage::hubFileName(*entry.engineID) == modelFile.filename().string()) model = entry;
    }
    // The file where a finished download leaves it, with its manifest.
    const fs::path modelFolder = folder / "data/tovrin" / ModelStorage::modelPaths(*model.engineID).modelFolder;
    fs::create_directories(modelFolder);
    const fs::path installed = modelFolder / *ModelStorage::hubFileName(*model.engineID);
    std::error_code linkError;
    fs::create_hard_link(modelFile, installed, linkError);
    if (linkError) fs::copy_file(modelFile, installed);
    const Json manifest{{"file", installed.filename().string()},
                        {"size", fs::file_size(installed)},
                        {"sha256", Sha256::ofFile(installed)},
                        {"revision", "local"},
                        {"repository", "ggerganov/whisper.cpp"}};
    writeFileAtomically(modelFolder / "manifest.json", manifest.dump());
    const std::map<std::string, std::string> variables{{"HOME", (folder / "home").string()},
                                                       {"XDG_DATA_HOME", (folder / "data").string()}};
    const Paths::Environment environment = [variables](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };

    DictationDesktop::TestWindow window("text");
    ASSERT_TRUE(window.waitUntilReady());
    QtMainQueue engineQueue;
    WhisperSpeechEngine engine;
    auto transcriber = WhisperTranscriber::make(
        {.mainQueue = engineQueue,
         .engine = engine,
         .hub = std::make_shared<ModelHubClient>("http://127.0.0.1:9", ModelHubClient::Options{}, environment),
         .environment = environment},
        model);
    std::optional<Result<void>> warm;
    transcriber->warmUp({}, [&](Result<void> result) { warm.emplace(std::move(result)); });
    ASSERT_TRUE(waitFor([&] { return warm.has_value(); }, 120s));
    ASSERT_TRUE(warm->ok()) << describeError(warm->error());

    DictationRoad road(devices->microphone(), transcriber);
    holdTheKeyWhileSpeaking(*devices, speech);
    ASSERT_TRUE(waitFor([&] { return !road.observer.results.empty() || !road.observer.failures.empty(); }, 60s));
    ASSERT_EQ(road.observer.results.size(), 1u) << describeError(road.observer.failures.front());
    EXPECT_TRUE(waitFor(
        [&] {
            if (!window.report()) return false;
            std::string typed = window.report()->text;
            std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char c) { return std::tolower(c); });
            return typed.find("hello") != std::string::npos && typed.find("test") != std::string::npos;
        },
        10s))
        << (window.report() ? window.report()->text : "no report");
}

} // namespace
} // namespace tovrin
