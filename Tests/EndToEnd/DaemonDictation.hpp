#pragma once

// The tray daemon as a dictating user meets it: a small model that always writes the same
// words, a microphone of the test's own, the right Ctrl key held through XTEST.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>

#include "DictationDesktop.hpp"
#include "EndToEnd/CaptureSupport.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Capture/AudioSpool.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/ToolScript.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

namespace tovrin::daemondictation {

namespace ct = capturetest;
using namespace std::chrono_literals;
using DictationDesktop::waitFor;

// A model whose every decoder step puts " dog" far ahead of every other token: whatever it
// hears, it writes those words.
inline std::vector<std::byte> dogModel() {
    const auto words = whisper::syntheticVocabulary(50256);
    const auto dog = static_cast<whisper::Token>(std::find(words.begin(), words.end(), " dog") - words.begin());
    return whisper::writeModelFile(whisper::test::constantLogitsDescription({{dog, 10.0f}}));
}

// A codex that keeps every text it is given to clean up (a run of "codex exec") in `given` and
// answers with the text on one line; the daemon's other questions to it get no answer.
inline void writeTheStandInCodex(const std::filesystem::path& home, const std::filesystem::path& given) {
    writeToolScript(home / ".local" / "bin" / "codex",
                    "if [ \"$1\" != exec ]; then exit 1; fi\n"
                    "input=$(cat; echo .)\n"
                    "printf '%s\\n' \"${input%.}\" >> " + shellQuoted(given.string()) + "\n"
                    "text=$(printf '%s' \"${input%.}\" | tr -d '\\n\"\\\\')\n"
                    "printf '{\"text\": \"%s\"}' \"$text\"\n");
}

class DictationPillThroughTheDaemon : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (const auto why = DictationDesktop::missing(true)) GTEST_SKIP() << *why;
        if (const auto why = ct::missingSound()) GTEST_SKIP() << *why;
        if (ChildProcess::run("/usr/bin/xdotool", {"--version"}, {}, 10s).exitCode != 0)
            GTEST_SKIP() << "needs xdotool";
        DictationDesktop::ensureApplication();
        speech = ct::speak("hello from the test", folder / "speech.wav");
        devices = std::make_unique<ct::PrivateSoundDevices>("tovrin_indicator_dictation");

        const auto home = folder / "home";
        InstalledModel::installBytes(dogModel(), *ModelRegistry::find("whisper-base.en"), home / ".local" / "share");
        // The daemon listens to the test's own microphone; the walkthrough is done, so no
        // window of the daemon's takes the focus from the field.
        std::filesystem::create_directories(home / ".config" / "tovrin");
        writeFileAtomically(home / ".config" / "tovrin" / "settings.json",
                            R"({"recording": {"microphoneID": ")" + devices->microphone() +
                                R"(", "liveTranscription": "off"}, "onboarding": {"completed": true}})");
    }

    // Whether the spool holds one file with a second of audio, the first chunk it hands on (and,
    // when asked, marked as a password field's).
    static bool spooledASecond(const std::filesystem::path& spoolFolder, bool marked = false) {
        const auto files = AudioSpool::leftovers(spoolFolder);
        std::error_code error;
        return files.size() == 1 && std::filesystem::file_size(files[0], error) >= AudioSpool::handOffBytes &&
               (!marked || AudioSpool::isSecureField(files[0]));
    }

    // Starts the daemon, holds the key over the focused field while the speech plays, and kills
    // the daemon once the spool holds a second of it; the key comes up after. Whether the spool
    // got that far.
    bool crashOnceSpooled(const std::filesystem::path& spoolFolder) {
        BackgroundProcess crashing(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
        if (!crashing.waitForError("listening on right Ctrl hold", 60s)) {
            ADD_FAILURE() << crashing.error();
            return false;
        }
        DictationDesktop::Keyboard keyboard;
        keyboard.press(XK_Control_R);
        devices->play(speech.file);
        const bool spooled = waitFor([&] { return spooledASecond(spoolFolder); }, 10s);
        crashing.signal(SIGKILL);
        crashing.wait(20s);
        keyboard.release(XK_Control_R);
        if (!spooled) ADD_FAILURE() << "nothing reached the spool\n" << crashing.error();
        return spooled;
    }

    // Plays the speech into the microphone while the dictation key is held, then lets it go.
    void speakAndRelease(DictationDesktop::Keyboard& keyboard) {
        std::atomic<bool> played{false};
        std::thread player([&] {
            devices->play(speech.file);
            played = true;
        });
        waitFor([&] { return played.load(); }, 20s);
        player.join();
        waitFor([] { return false; }, 200ms);
        keyboard.release(XK_Control_R);
    }

    ct::Speech speech;
    std::unique_ptr<ct::PrivateSoundDevices> devices;
};

} // namespace tovrin::daemondictation
