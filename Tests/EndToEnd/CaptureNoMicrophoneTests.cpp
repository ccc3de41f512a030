// The tray application on a computer with no microphone at all: its sound server has only the
// speakers' monitor. A dictation says why it hears nothing, Record Audio does not record the
// speakers in place of a voice, and the first-run window shows the microphone missing.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>

#include "DictationDesktop.hpp"
#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/CaptureSupport.hpp"
#include "EndToEnd/FakeStatusNotifierWatcher.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using DictationDesktop::waitFor;

class NoMicrophoneDaemon : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (const auto why = capturetest::missingSound()) GTEST_SKIP() << *why;
        if (!std::getenv("TOVRIN_TEST_ATSPI"))
            GTEST_SKIP() << "no accessibility bus to read the windows through: run through scripts/test-env";
        sound = std::make_unique<capturetest::SoundServerWithoutMicrophone>(folder / "sound");
        if (!sound->running()) GTEST_SKIP() << "a second PulseAudio does not start here";
        environment.insert(sound->environment());
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        std::filesystem::create_directories(folder / "home" / ".config" / "tovrin");
    }

    void writeSettings(const std::string& json) {
        writeFileAtomically(folder / "home" / ".config" / "tovrin" / "settings.json", json);
    }

    void startDaemon() {
        daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                     environment, folder.path());
        ASSERT_TRUE(daemon->waitForError("· ^C to quit")) << daemon->error();
    }

    // Whether some accessible object on the desktop has a name holding the text.
    bool shows(const std::string& text) {
        return waitFor([&] {
            AtspiAccessible* found = findNameHolding(text);
            if (found) g_object_unref(found);
            return found != nullptr;
        }, 10s);
    }

    void TearDown() override {
        if (daemon) {
            daemon->signal(SIGTERM);
            EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
        }
        daemon.reset();
        sound.reset();
    }

    std::unique_ptr<capturetest::SoundServerWithoutMicrophone> sound;
    std::unique_ptr<BackgroundProcess> daemon;
};

TEST_F(NoMicrophoneDaemon, aDictationsPillSaysThereIsNoMicrophone) {
    if (const auto why = DictationDesktop::missing(true)) GTEST_SKIP() << *why;
    const auto words = whisper::syntheticVocabulary(50256);
    const auto dog = static_cast<whisper::Token>(std::find(words.begin(), words.end(), " dog") - words.begin());
    InstalledModel::installBytes(whisper::writeModelFile(whisper::test::constantLogitsDescription({{dog, 10.0f}})),
                                 *ModelRegistry::find("whisper-base.en"), folder / "home" / ".local" / "share");
    writeSettings(R"({"recording": {"liveTranscription": "off"}, "onboarding": {"completed": true}})");
    startDaemon();
    ASSERT_TRUE(daemon->waitForError("listening on right Ctrl hold", 60s)) << daemon->error();

    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    waitFor([] { return false; }, 1s);
    keyboard.release(XK_Control_R);
    EXPECT_TRUE(daemon->waitForError("capture failed: no microphone is connected")) << daemon->error();
    EXPECT_TRUE(shows("No microphone connected")) << "the pill says nothing\n"
                                                  << describeDesktop() << "\n"
                                                  << daemon->error();
}

TEST_F(NoMicrophoneDaemon, recordAudioDoesNotStartOnTheSpeakersAndSaysWhy) {
    writeSettings(R"({"recording": {"linksStartWithoutAsking": true, "liveTranscription": "off"},)"
                  R"( "onboarding": {"completed": true}})");
    startDaemon();
    const auto link = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://record/audio"}, environment, 20s);
    EXPECT_EQ(link.exitCode, 0) << link.error;
    EXPECT_TRUE(daemon->waitForError("recording: not started: the recorder failed: No microphone connected"))
        << daemon->error();
    EXPECT_TRUE(shows("No microphone connected")) << "no alert says why\n" << describeDesktop();
    const RecordingLibrary library{folder / "home" / "Videos" / "Tovrin"};
    EXPECT_TRUE(library.all().empty()) << "a recording of the speakers was kept";
}

TEST_F(NoMicrophoneDaemon, theFirstRunWindowShowsTheMicrophoneMissing) {
    startDaemon();
    EXPECT_TRUE(shows("No microphone")) << "the first-run window does not say the microphone is missing\n"
                                        << describeDesktop();
    EXPECT_TRUE(shows("Sound Settings")) << "nothing leads to the sound settings\n" << describeDesktop();
}

// The tray's rows, its Audio submenu's rows among them, as a host reads them after telling
// the item that the menu opens.
std::vector<std::string> trayRows(const std::string& tray) {
    FakeStatusNotifierWatcher::aboutToShow(tray);
    std::vector<std::string> rows;
    for (const auto& row : FakeStatusNotifierWatcher::menu(tray)) {
        rows.push_back(row.label);
        for (const auto& child : row.children)
            rows.push_back("  " + child.label);
    }
    return rows;
}

bool holds(const std::vector<std::string>& rows, const std::string& part) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& row) { return row.find(part) != std::string::npos; });
}

// A microphone plugged in while the program runs, then pulled out: the tray, its tooltip and
// the first-run window follow each change as the sound server announces it, and the
// microphone kept ready for dictation moves to the new one.
TEST_F(NoMicrophoneDaemon, theTrayAndTheFirstRunWindowFollowAMicrophoneThatComesAndGoes) {
    InstalledModel::installBytes(whisper::writeModelFile(whisper::test::tinyModel()),
                                 *ModelRegistry::find("whisper-base.en"), folder / "home" / ".local" / "share");
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    startDaemon();
    ASSERT_TRUE(daemon->waitForError("listening on right Ctrl hold", 60s)) << daemon->error();
    ASSERT_TRUE(watcher.waitForItem(10s)) << "the tray item did not register";
    const std::string tray = watcher.items().front();
    const std::string server = sound->environment().second;
    const auto pactl = [&](const std::string& arguments) {
        return capturetest::run("PULSE_SERVER=" + server + " pactl " + arguments + " 2>&1");
    };

    std::vector<std::string> rows;
    const auto trayShows = [&](const std::string& part, bool wanted) {
        return waitFor([&] {
            rows = trayRows(tray);
            return holds(rows, part) == wanted;
        }, 10s);
    };
    const std::string idleTip = "Tovrin";
    const auto tipIsIdle = [&](bool wanted) {
        return waitFor([&] { return (FakeStatusNotifierWatcher::toolTip(tray) == idleTip) == wanted; }, 10s);
    };
    const auto windowSaysNoMicrophone = [&](bool wanted) {
        return waitFor([&] {
            AtspiAccessible* found = findNameHolding("No microphone");
            if (found) g_object_unref(found);
            return (found != nullptr) == wanted;
        }, 10s);
    };

    EXPECT_TRUE(trayShows("No microphone connected", true)) << ::testing::PrintToString(rows);
    EXPECT_TRUE(tipIsIdle(false)) << FakeStatusNotifierWatcher::toolTip(tray);
    EXPECT_TRUE(windowSaysNoMicrophone(true)) << describeDesktop();

    const auto loaded = pactl("load-module module-null-source source_name=plugged_mic description=Plugged_Mic");
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    const std::string module = trimmed(loaded.output);
    EXPECT_TRUE(trayShows("No microphone connected", false)) << ::testing::PrintToString(rows);
    EXPECT_TRUE(trayShows("  Plugged_Mic", true)) << ::testing::PrintToString(rows);
    EXPECT_TRUE(tipIsIdle(true)) << FakeStatusNotifierWatcher::toolTip(tray);
    EXPECT_TRUE(windowSaysNoMicrophone(false)) << describeDesktop();
    EXPECT_TRUE(waitFor([&] { return pactl("list source-outputs").output.find("Dictation standby") != std::string::npos; },
                        10s))
        << "no microphone is kept ready for the first dictation\n" << pactl("list source-outputs").output;

    const auto unloaded = pactl("unload-module " + module);
    ASSERT_EQ(unloaded.status, 0) << unloaded.output;
    EXPECT_TRUE(trayShows("  Plugged_Mic", false)) << ::testing::PrintToString(rows);
    EXPECT_TRUE(trayShows("No microphone connected", true)) << ::testing::PrintToString(rows);
    EXPECT_TRUE(tipIsIdle(false)) << FakeStatusNotifierWatcher::toolTip(tray);
    EXPECT_TRUE(windowSaysNoMicrophone(true)) << describeDesktop();
}

// A microphone made from a sink's monitor (as a remap or an echo canceller makes one) that
// appears while the program runs. An idle sink renders in blocks of two seconds and hands a new
// stream its first sound only after the block under way, so the first dictation after the
// microphone appeared heard its first words more than a second late, and lost the end. Before
// the press the paused standby stream sits on the new microphone and holds its sink at the
// dictation's latency; that dictation then hears the speech played into it.
TEST_F(NoMicrophoneDaemon, aMicrophoneThatAppearsIsReadyForTheFirstDictationOnIt) {
    if (const auto why = DictationDesktop::missing(true)) GTEST_SKIP() << *why;
    const auto words = whisper::syntheticVocabulary(50256);
    const auto dog = static_cast<whisper::Token>(std::find(words.begin(), words.end(), " dog") - words.begin());
    InstalledModel::installBytes(whisper::writeModelFile(whisper::test::constantLogitsDescription({{dog, 10.0f}})),
                                 *ModelRegistry::find("whisper-base.en"), folder / "home" / ".local" / "share");
    writeSettings(R"({"recording": {"liveTranscription": "off"}, "onboarding": {"completed": true}})");
    const auto speech = capturetest::speak("hello there, these are the first words", folder / "speech.wav");
    ASSERT_GT(speech.seconds(), 0.5) << "espeak-ng made no speech";
    startDaemon();
    ASSERT_TRUE(daemon->waitForError("listening on right Ctrl hold", 60s)) << daemon->error();
    const std::string server = sound->environment().second;
    const auto pactl = [&](const std::string& arguments) {
        return capturetest::run("PULSE_SERVER=" + server + " pactl " + arguments + " 2>&1");
    };
    const auto list = [&](const std::string& what) {
        const auto listed = pactl("-f json list " + what);
        return listed.status == 0 ? Json::parse(listed.output, nullptr, false) : Json();
    };

    ASSERT_EQ(pactl("load-module module-null-sink sink_name=plugged_feed rate=48000").status, 0);
    ASSERT_EQ(pactl("load-module module-remap-source master=plugged_feed.monitor source_name=plugged_mic "
                    "source_properties=device.description=Plugged_Mic")
                  .status,
              0);
    std::optional<long> microphone;
    for (const auto& source : list("sources")) {
        if (source.is_object() && source.value("name", "") == "plugged_mic") microphone = source.value("index", -1L);
    }
    ASSERT_TRUE(microphone) << pactl("list sources short").output;
    const auto standbyOnIt = [&] {
        for (const auto& output : list("source-outputs")) {
            if (!output.is_object() || output.value("source", -2L) != *microphone) continue;
            const auto& properties = output.value("properties", Json::object());
            if (properties.value("media.name", "") == "Dictation standby" && output.value("corked", false)) return true;
        }
        return false;
    };
    // Configured by the sound server from the streams on the sink's monitor: two seconds while
    // nothing is on it.
    std::optional<double> configured;
    const auto sinkLatency = [&] {
        for (const auto& sink : list("sinks")) {
            if (sink.is_object() && sink.value("name", "") == "plugged_feed" && sink.contains("latency"))
                configured = sink["latency"].value("configured", -1.0) / 1e6;
        }
        return configured;
    };
    EXPECT_TRUE(waitFor(standbyOnIt, 10s)) << "no paused stream waits on the new microphone\n"
                                           << pactl("list source-outputs").output;
    EXPECT_TRUE(waitFor([&] { return sinkLatency() && *configured < 0.5; }, 10s))
        << "the new microphone's sink is still at its idle latency: "
        << (configured ? std::to_string(*configured) + " s" : std::string("none"));

    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    const auto paplay =
        capturetest::run("PULSE_SERVER=" + server + " paplay -d plugged_feed '" + speech.file.string() + "' 2>&1");
    EXPECT_EQ(paplay.status, 0) << paplay.output;
    waitFor([] { return false; }, 300ms);
    keyboard.release(XK_Control_R);
    EXPECT_TRUE(daemon->waitForError("press\u2192first sample", 60s))
        << "the first dictation on the new microphone heard nothing\n" << daemon->error();
    EXPECT_EQ(daemon->error().find("capture failed"), std::string::npos) << daemon->error();
}

} // namespace
} // namespace tovrin
