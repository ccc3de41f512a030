// The Ask page of the running tray application, used as a person uses it: a suggested question
// asked over two recordings and the dictations of the week, answered by a claude on the search
// path that keeps what it was given, and the answer's time chip clicked with the pointer, which
// opens the cited recording at the cited moment.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <atomic>
#include <iostream>
#include <sstream>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/AskDesktop.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/FakeStatusNotifierWatcher.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "EndToEnd/TestDictations.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/ToolScript.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

class AskEndToEnd : public TrayDaemonTest {
protected:
    RecordingLibrary library() const { return {folder / "home" / "Videos" / "Tovrin"}; }

    void add(const std::string& id, const std::string& title, std::chrono::minutes ago, const std::string& transcript) {
        RecordingInfo info;
        info.id = id;
        info.title = title;
        info.createdAt = std::chrono::system_clock::now() - ago;
        info.duration = 600;
        info.hasMicrophone = true;
        info.transcript = RecordingInfo::Stage::done;
        info.summary = RecordingInfo::Stage::done; // no notes to write at the start
        std::filesystem::create_directories(library().root / id);
        library().save(info);
        std::ofstream(library().file(id, "transcript.md")) << transcript;
        std::ofstream(library().file(id, "summary.md")) << "## Summary\n\n" << title << " notes.\n";
    }

    // Two minutes of a small grey picture with a tone, as the recording's video, so that the
    // detail view has a player whose place a chip can move.
    void addVideo(const std::string& id) {
        const auto made = ChildProcess::run(
            "/usr/bin/ffmpeg",
            {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:size=160x90:rate=5:duration=120",
             "-f", "lavfi", "-i", "sine=frequency=440:duration=120", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
             "aac", "-shortest", library().file(id, "recording.mp4").string()},
            environment, 60s);
        ASSERT_EQ(made.exitCode, 0) << made.error;
        RecordingInfo info = *library().load(id);
        info.videoFile = "recording.mp4";
        info.duration = 120;
        library().save(info);
    }

    // A dictation pasted into Mail, and one saved from a password field.
    void addDictations() {
        const auto mail = dictationPastedIntoMail();
        ASSERT_NO_FATAL_FAILURE(saveTestDictations(folder, {mail, dictationFromAPasswordField(mail.date)}));
    }

    std::string asked() const {
        std::ifstream input(folder / "asked");
        std::stringstream text;
        text << input.rdbuf();
        return text.str();
    }

    // Clicks the pointer on the character at `offset` of an accessible text.
    void clickCharacter(AtspiAccessible* text, int offset) {
        GError* error = nullptr;
        AtspiRect* box = atspi_text_get_character_extents(ATSPI_TEXT(text), offset, ATSPI_COORD_TYPE_SCREEN, &error);
        ASSERT_TRUE(box && !error) << (error ? error->message : "no extents");
        const int x = box->x + box->width / 2;
        const int y = box->y + box->height / 2;
        g_free(box);
        const auto clicked = ChildProcess::run(
            "/usr/bin/xdotool", {"mousemove", std::to_string(x), std::to_string(y), "click", "1"}, environment, 5s);
        ASSERT_EQ(clicked.exitCode, 0) << clicked.error;
    }
};

TEST_F(AskEndToEnd, aQuestionSendsEveryRecordingAndTheWeeksDictationsAndItsChipOpensTheCitedRecording) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to reach the Ask page through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    if (!std::filesystem::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "no ffmpeg to make the cited recording's video";
    add("2025-01-02 09.00.00", "Weekly planning", 26h, "**[01:05]** **Ana:** We ship on Friday\n");
    addVideo("2025-01-02 09.00.00");
    add("2025-01-03 10.00.00", "Design review", 2h, "**[00:10]** **Me:** The deck is late\n");
    addDictations();
    const auto config = folder / "home" / ".config" / "tovrin";
    std::filesystem::create_directories(config);
    std::ofstream(config / "settings.json") << R"({"recording":{"summary":"claude"}})";
    // A signed-in claude that keeps the question's input and answers it citing the older
    // recording; it writes no suggested questions. The input is moved into place whole, since
    // the test reads it as soon as the file is there.
    const std::string part = shellQuoted((folder / "asked.part").string());
    writeToolScript(folder / "home" / ".local" / "bin" / "claude",
                    "if [ \"$1\" = auth ]; then echo '{\"loggedIn\": true}'; exit 0; fi\n"
                    "if [ \"$1\" = --version ]; then echo '2.1.0 (Claude Code)'; exit 0; fi\n"
                    "input=$(cat; echo .)\n"
                    "case $input in *'QUESTION: '*) printf '%s' \"${input%.}\" > " +
                        part + " && mv " + part + " " + shellQuoted((folder / "asked").string()) +
                        "; printf '%s\\n' 'We ship on Friday [R2 1:05].';; esac\n");

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    ASSERT_NO_FATAL_FAILURE(askTheSuggestedQuestion(daemon, environment, folder / "asked"));

    // Own recordings newest first, then the dictations, then the question; never a secret.
    const std::string input = asked();
    EXPECT_TRUE(input.starts_with("[R1] Design review \u00B7 ")) << input;
    const auto second = input.find("[R2] Weekly planning \u00B7 ");
    ASSERT_NE(second, std::string::npos) << input;
    EXPECT_NE(input.find("We ship on Friday", second), std::string::npos) << input;
    const auto dictations = input.find("DICTATIONS (what the user dictated into apps):\n\n[D1] Mail \u00B7 ");
    ASSERT_NE(dictations, std::string::npos) << input;
    EXPECT_GT(dictations, second);
    EXPECT_NE(input.find("Remind Ana about the venue", dictations), std::string::npos) << input;
    EXPECT_EQ(input.find("hunter2"), std::string::npos) << "a password field's dictation stays out\n" << input;
    EXPECT_TRUE(input.ends_with("\n\nQUESTION: What tasks came up this week?\n")) << input;

    // The answer's chip, clicked where it is drawn, opens the cited recording.
    std::pair<AtspiAccessible*, int> chip{nullptr, -1};
    ASSERT_TRUE(waitFor(
        [&] {
            chip = findTextHolding("1:05");
            return chip.first != nullptr;
        },
        20s))
        << "the answer shows its chip\n" << describeDesktop() << daemon.error();
    std::this_thread::sleep_for(300ms); // the answer's layout settles before the pointer comes
    clickCharacter(chip.first, chip.second + 1);
    g_object_unref(chip.first);
    AtspiAccessible* title = nullptr;
    ASSERT_TRUE(waitFor([&] { return (title = findOnDesktop(ATSPI_ROLE_TEXT, "Title")) != nullptr; }, 10s))
        << "the chip opens a recording\n" << describeDesktop();
    gchar* text = atspi_text_get_text(ATSPI_TEXT(title), 0, -1, nullptr);
    EXPECT_STREQ(text, "Weekly planning") << "the cited one, R2";
    g_free(text);
    g_object_unref(title);
    // Its player plays from the cited moment: the surface names its place ("Pause, 1:05"), which
    // moves on while it plays, so any place from there to half a minute on will do.
    const std::regex place("(Play|Pause), (\\d+):(\\d\\d)");
    EXPECT_TRUE(waitFor(
        [&] {
            AtspiAccessible* player = findNameHolding("Pause, ");
            if (!player) player = findNameHolding("Play, ");
            if (!player) return false;
            gchar* name = atspi_accessible_get_name(player, nullptr);
            const std::string said = name ? name : "";
            g_free(name);
            g_object_unref(player);
            std::smatch parts;
            if (!std::regex_match(said, parts, place)) return false;
            const int seconds = std::stoi(parts[2]) * 60 + std::stoi(parts[3]);
            return seconds >= 65 && seconds < 95;
        },
        10s))
        << "the cited recording opens at 1:05\n" << describeDesktop();

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// An agent that is signed out gives Ask its reason, as the notes give it, with the way to the
// settings, whichever agent was asked first and in the interface's language.
TEST_F(AskEndToEnd, aSignedOutAgentIsNamedWithTheWayToTheSettings) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to reach the Ask page through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    add("2025-01-03 10.00.00", "Design review", 2h, "**[00:10]** **Me:** The deck is late\n");
    // Both agents are installed and answer their status commands as signed-out ones do; codex
    // has its own folder, so that only what it says decides.
    const auto bin = folder / "home" / ".local" / "bin";
    writeToolScript(bin / "claude", "if [ \"$1\" = auth ]; then echo '{\"loggedIn\": false}'; exit 0; fi\n"
                                    "if [ \"$1\" = --version ]; then echo '2.1.0 (Claude Code)'; exit 0; fi\n"
                                    "echo 'Invalid API key · Please run /login'; exit 1\n");
    writeToolScript(bin / "codex", "if [ \"$1\" = login ]; then echo 'Not logged in' >&2; exit 1; fi\n"
                                   "if [ \"$1\" = --version ]; then echo 'codex-cli 0.9.0'; exit 0; fi\nexit 1\n");
    std::filesystem::create_directories(folder / "home" / ".codex");
    struct Case {
        const char* summary;
        const char* locale;
        AskNames names;
        const char* reason;
        const char* openSettings;
        const char* tryAgain;
    };
    const Case cases[] = {
        {"claude", "en_US.UTF-8", {},
         "Claude Code is signed out. Sign in to it in Settings › Recording, then choose Try Again.", "Open Settings",
         "Try Again"},
        {"codex", "es_ES.UTF-8", {"Preguntar", "¿Qué tareas salieron esta semana?"},
         "Codex tiene la sesión cerrada. Inicia sesión en Ajustes › Grabación y después elige "
         "Reintentar.",
         "Abrir Ajustes", "Reintentar"},
    };
    const auto config = folder / "home" / ".config" / "tovrin";
    std::filesystem::create_directories(config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        std::ofstream(config / "settings.json") << R"({"recording":{"summary":")" << c.summary << R"("}})";
        environment["LANGUAGE"] = c.locale;
        environment["LANG"] = c.locale;
        BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(daemon.waitForError("\u00B7 ^C to quit")) << daemon.error();
        const auto reasonShown = [&] {
            AtspiAccessible* reason = findNameHolding(c.reason);
            if (reason) g_object_unref(reason);
            return reason != nullptr;
        };
        ASSERT_NO_FATAL_FAILURE(askTheSuggestedQuestionUntil(daemon, environment, reasonShown, c.names))
            << describeDesktop();
        for (const char* button : {c.openSettings, c.tryAgain}) {
            AtspiAccessible* found = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, button);
            EXPECT_TRUE(found) << button << "\n" << describeDesktop();
            if (found) g_object_unref(found);
        }
        daemon.signal(SIGTERM);
        EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
    }
}

// The most memory a process has held, in MiB, as its status file says.
long peakMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6)) / 1024;
    return -1;
}

// An agent that answers with 60 MiB: the answer is not read whole, the program stays
// responsive while it arrives (the tray's menu, served by the main thread, keeps answering),
// its memory stays small, and the page says the answer was too long to show.
TEST_F(AskEndToEnd, aHugeAnswerIsToldTooLongWithoutHoldingUpTheProgram) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to reach the Ask page through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    add("2025-01-03 10.00.00", "Design review", 2h, "**[00:10]** **Me:** The deck is late\n");
    const auto config = folder / "home" / ".config" / "tovrin";
    std::filesystem::create_directories(config);
    std::ofstream(config / "settings.json") << R"({"recording":{"summary":"claude"}})";
    const std::string asked = shellQuoted((folder / "asked").string());
    writeToolScript(folder / "home" / ".local" / "bin" / "claude",
                    "if [ \"$1\" = auth ]; then echo '{\"loggedIn\": true}'; exit 0; fi\n"
                    "if [ \"$1\" = --version ]; then echo '2.1.0 (Claude Code)'; exit 0; fi\n"
                    "input=$(cat; echo .)\n"
                    "case $input in *'QUESTION: '*) : > " + asked +
                        "; yes 'We ship on Friday, as the review said [R1 0:10].' | head -c 62914560;; esac\n");
    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.isServing());
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("\u00B7 ^C to quit")) << daemon.error();
    ASSERT_TRUE(watcher.waitForItem(10s)) << "the tray item did not register";
    const std::string tray = watcher.items().front();
    const long before = peakMiB(daemon.pid());

    // The menu's layout asked for every 20 ms on a thread of its own: the longest answer is the
    // longest the main thread was held up.
    std::atomic<bool> probing = true;
    std::atomic<long> longestMs = 0;
    std::thread probe([&] {
        while (probing) {
            const auto took = FakeStatusNotifierWatcher::timedLayout(tray, 60s);
            const long ms = took ? static_cast<long>(took->count()) : 60000;
            if (ms > longestMs) longestMs = ms;
            std::this_thread::sleep_for(20ms);
        }
    });
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(askTheSuggestedQuestion(daemon, environment, folder / "asked"));
    const bool told = waitFor(
        [] {
            AtspiAccessible* line = findNameHolding("This answer is too long to show.");
            if (line) g_object_unref(line);
            return line != nullptr;
        },
        60s);
    const auto took = std::chrono::steady_clock::now() - started;
    probing = false;
    probe.join();
    const long grew = peakMiB(daemon.pid()) - before;
    std::cout << "huge answer: shown after " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms; main thread held up at most " << longestMs << " ms; peak memory grew " << grew << " MiB\n";
    EXPECT_TRUE(told) << describeDesktop() << daemon.error();
    EXPECT_LT(longestMs, 2000) << "the main thread was held up";
    EXPECT_LT(grew, 200) << "the daemon's peak memory grew";
    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// A question sent from the keyboard, from the home's bar and then from the Ask page's own,
// leaves the keyboard in the Ask page's question field, ready for the next one.
TEST_F(AskEndToEnd, aQuestionSentFromTheKeyboardLeavesTheKeyboardInTheQuestionField) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    std::filesystem::create_directories(folder / "openbox");
    ScopedOpenbox openbox(folder / "openbox");
    if (const auto& missing = openbox.missing()) GTEST_SKIP() << *missing;
    add("2025-01-03 10.00.00", "Design review", 2h, "**[00:10]** **Me:** The deck is late\n");
    const auto config = folder / "home" / ".config" / "tovrin";
    std::filesystem::create_directories(config);
    std::ofstream(config / "settings.json") << R"({"onboarding": {"completed": true}, "recording":{"summary":"claude"}})";
    writeToolScript(folder / "home" / ".local" / "bin" / "claude",
                    "if [ \"$1\" = auth ]; then echo '{\"loggedIn\": true}'; exit 0; fi\n"
                    "if [ \"$1\" = --version ]; then echo '2.1.0 (Claude Code)'; exit 0; fi\n"
                    "case $(cat) in *'Who said so?'*) echo 'Ana said so.';; *) echo 'The deck is late.';; esac\n");

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    ASSERT_EQ(ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s).exitCode, 0);
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_LIST_ITEM, "Home") != nullptr; }, 15s))
        << describeDesktop();
    const auto inAskField = [] {
        const auto focused = focusedOnDesktop();
        if (!focused || focused->role != "text" || focused->name != "Ask anything") return false;
        AtspiAccessible* page = findOnDesktopWhere([](AtspiAccessible* node) {
            return atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_LIST_ITEM &&
                   takeText(atspi_accessible_get_name(node, nullptr)) == "Ask" && hasState(node, ATSPI_STATE_SELECTED);
        });
        if (page) g_object_unref(page);
        return page != nullptr;
    };
    struct Sending {
        const char* from;
        const char* question;
        const char* answer;
    };
    const Sending sendings[] = {{"the home's bar", "What is late?", "The deck is late."},
                                {"the Ask page's bar", "Who said so?", "Ana said so."}};
    for (const Sending& sending : sendings) {
        SCOPED_TRACE(sending.from);
        ASSERT_TRUE(waitFor(
            [] {
                typeKeys("ctrl+l");
                const auto focused = focusedOnDesktop();
                return focused && focused->role == "text" && focused->name == "Ask anything";
            },
            10s))
            << "Ctrl+L goes to the question field: " << said(focusedOnDesktop());
        ChildProcess::run("/usr/bin/xdotool", {"type", "--delay", "40", sending.question}, {}, 10s);
        typeKeys("Return");
        EXPECT_TRUE(waitFor([&] { return findTextHolding(sending.answer).first != nullptr; }, 20s))
            << "the answer shows\n" << describeDesktop() << daemon.error();
        std::this_thread::sleep_for(500ms); // the answer's page settles
        EXPECT_TRUE(inAskField()) << "after sending, the keyboard is on " << said(focusedOnDesktop());
    }

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
