// A password field that a search of the accessible tree would not reach in time: a window of
// thousands of widgets, a field dozens of boxes deep, an application that stopped answering.
// Through the real daemon with the Codex clean-up on, two dictations in a row, and one cut
// short by a crash: the stand-in codex is given nothing, and no file outside the password
// field's own note holds the words.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>

#include "DictationDesktop.hpp"
#include "EndToEnd/DaemonDictation.hpp"
#include "OrvelCore/Capture/AudioSpool.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/BackgroundProcess.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using DictationDesktop::TestWindow;
using DictationDesktop::Toolkit;
using DictationDesktop::waitFor;

// The dictated words, as the test model writes them.
constexpr const char* words = "dog";

struct WindowCase {
    const char* name;
    Toolkit toolkit;
    TestWindow::Variant variant;
    // The password field takes the focus once the daemon runs (else before it starts, so that
    // only a look at the window can find it).
    bool focusedWhileRunning;
    // The window's process is stopped (SIGSTOP) before the key goes down.
    bool stopped;
};

const WindowCase windowCases[] = {
    // 2,500 labels; the password field six levels down (application, window, box, three boxes).
    {"gtk4Of2500Widgets", Toolkit::gtk4, {.filler = 2500, .depth = 3}, true, false},
    {"gtk4Of2500WidgetsFocusedBeforeTheStart", Toolkit::gtk4, {.filler = 2500, .depth = 3}, false, false},
    {"gtk4Field45BoxesDeep", Toolkit::gtk4, {.depth = 45}, true, false},
    {"gtk3Field45BoxesDeepFocusedBeforeTheStart", Toolkit::gtk3, {.depth = 45}, false, false},
    {"stoppedQt", Toolkit::qt, {}, true, true},
    {"stoppedGtk4", Toolkit::gtk4, {}, true, true},
    {"stoppedGtk3FocusedBeforeTheStart", Toolkit::gtk3, {}, false, true},
    // A password prompt over a window of 1,200 labels whose text field had the focus: the
    // prompt's field has the focus as it opens, which GTK 4 announces before that field is on
    // the accessibility bus, or not at all.
    {"gtk4DialogOpenedWithItsPasswordFieldFocused", Toolkit::gtk4, {.filler = 1200, .dialogFocus = "password"}, true,
     false},
};

void PrintTo(const WindowCase& given, std::ostream* out) {
    *out << given.name;
}

// The daemon with the Codex clean-up on, and a stand-in codex that keeps what it is given.
class DictationWithTheCleanUp : public daemondictation::DictationPillThroughTheDaemon {
protected:
    void SetUp() override {
        DictationPillThroughTheDaemon::SetUp();
        if (IsSkipped()) return;
        home = folder / "home";
        support = home / ".local" / "share" / "tovrin";
        writeFileAtomically(home / ".config" / "tovrin" / "settings.json",
                            R"({"recording": {"microphoneID": ")" + devices->microphone() +
                                R"(", "liveTranscription": "off"}, "cleanup": {"mode": "codex"},)"
                                R"( "onboarding": {"completed": true}})");
        cleaned = folder / "cleanup-input";
        daemondictation::writeTheStandInCodex(home, cleaned);
    }

    std::filesystem::path home;
    std::filesystem::path support;
    std::filesystem::path cleaned;
};

class PasswordFieldOutOfReach : public DictationWithTheCleanUp, public testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override {
        DictationWithTheCleanUp::SetUp();
        if (IsSkipped()) return;
        if (const auto why = TestWindow::missing(GetParam().toolkit)) GTEST_SKIP() << *why;
    }

    std::unique_ptr<TestWindow> openWindow() {
        const WindowCase& given = GetParam();
        auto window =
            std::make_unique<TestWindow>(given.toolkit, given.focusedWhileRunning ? "text" : "password", given.variant);
        if (!window->waitUntilReady()) ADD_FAILURE() << "the window did not take the focus";
        return window;
    }

    // Moves the focus to the password field once the daemon listens, when the case says so,
    // and stops the window when it says so.
    void prepare(TestWindow& window) {
        const WindowCase& given = GetParam();
        if (given.focusedWhileRunning) {
            window.focusThePasswordField();
            EXPECT_TRUE(waitFor([&] { return window.report() && window.report()->focus == "password"; }, 10s))
                << "the password field did not take the focus";
        }
        // An application stops answering some while after its field took the focus, not in the
        // same instant: the daemon has had the time to hear of that focus and ask what it is.
        if (given.stopped && given.focusedWhileRunning) std::this_thread::sleep_for(1s);
        if (given.stopped) window.stop();
    }

    static int count(const std::string& text, const std::string& part) {
        int found = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    }

    // Neither the clean-up nor any file but a password field's note holds the words.
    void expectTheWordsNowhere() {
        EXPECT_EQ(readFile(cleaned).value_or("").find(words), std::string::npos)
            << "the clean-up was given the words: " << readFile(cleaned).value_or("");
        EXPECT_EQ(readFile(support / "dictations.json").value_or("").find(words), std::string::npos)
            << "the words in the history: " << readFile(support / "dictations.json").value_or("");
        const RecordingLibrary library{home / "Videos" / "Tovrin"};
        for (const RecordingInfo& note : library.all()) {
            EXPECT_TRUE(note.secureField) << note.title << " is not masked";
            EXPECT_EQ(readFile(library.file(note.id, "recording.json")).value_or("").find(words), std::string::npos)
                << "the words in " << note.title << "'s record";
        }
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(support, error)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
            EXPECT_EQ(readFile(entry.path()).value_or("").find(words), std::string::npos)
                << "the words in " << entry.path();
        }
    }

    // Each dictation's focus was either known as a password field's or said to be unreadable.
    static void expectEachKeptAway(const std::string& log, int dictations) {
        const int secure = count(log, "  kept: saved to My dictations \u00B7 secure field");
        const int unread = count(log, "the focus could not be read");
        EXPECT_GE(secure + unread, dictations) << log;
    }
};

INSTANTIATE_TEST_SUITE_P(EachWindow, PasswordFieldOutOfReach, testing::ValuesIn(windowCases),
                         [](const testing::TestParamInfo<WindowCase>& given) { return std::string(given.param.name); });

TEST_P(PasswordFieldOutOfReach, twoDictationsInARowNeverGiveItsWordsAway) {
    auto window = openWindow();
    if (HasFailure()) return;
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold", 60s)) << daemon.error();
    prepare(*window);
    DictationDesktop::Keyboard keyboard;
    for (int dictation = 1; dictation <= 2; ++dictation) {
        // Right after a paste the daemon takes synthetic keys for its own for a moment: the
        // press is made again until it is heard. The recording starts once the look at the
        // focus is done, which may take over a second at the first contact with a window.
        bool recording = false;
        for (int attempt = 0; attempt < 5 && !recording; ++attempt) {
            keyboard.press(XK_Control_R);
            recording = waitFor([&] { return count(daemon.error(), "\u25CF recording") >= dictation; }, 5s);
            if (!recording) keyboard.release(XK_Control_R);
        }
        ASSERT_TRUE(recording) << "dictation " << dictation << " did not start\n" << daemon.error();
        speakAndRelease(keyboard);
        ASSERT_TRUE(waitFor([&] { return count(daemon.error(), "  kept: ") >= dictation; }, 40s))
            << "dictation " << dictation << " did not end\n"
            << daemon.error();
    }
    const std::string log = daemon.error();
    if (GetParam().focusedWhileRunning) {
        // The focus events named the field: both dictations are its, and nothing is typed into it.
        EXPECT_EQ(count(log, "  kept: saved to My dictations \u00B7 secure field"), 2) << log;
        window->resume();
        EXPECT_TRUE(waitFor([&] { return window->report().has_value(); }, 5s));
        EXPECT_EQ(window->report()->password, "") << "the words were typed into the password field";
    } else {
        expectEachKeptAway(log, 2);
    }
    window->resume();
    expectTheWordsNowhere();
    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// A dialog that opens with its text field focused over a window of 1,200 labels: that field is
// read as the plain field it is, so the words are cleaned up and typed into it, not kept away
// as those of a focus that could not be read.
class FieldFocusedAsItsDialogOpens : public DictationWithTheCleanUp {
protected:
    void SetUp() override {
        DictationWithTheCleanUp::SetUp();
        if (IsSkipped()) return;
        if (const auto why = TestWindow::missing(Toolkit::gtk4)) GTEST_SKIP() << *why;
    }
};

TEST_F(FieldFocusedAsItsDialogOpens, aTextFieldIsReadAsPlainAndGetsTheCleanedWords) {
    TestWindow window(Toolkit::gtk4, "text", {.filler = 1200, .dialogFocus = "text"});
    ASSERT_TRUE(window.waitUntilReady()) << "the window did not take the focus";
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold", 60s)) << daemon.error();
    window.focusThePasswordField();
    ASSERT_TRUE(waitFor([&] { return window.report() && window.report()->dialog && window.report()->focus == "text"; },
                        10s))
        << "the dialog did not open with its text field focused";
    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    ASSERT_TRUE(daemon.waitForError("\u25CF recording", 10s)) << daemon.error();
    speakAndRelease(keyboard);
    ASSERT_TRUE(daemon.waitForError("  kept: ", 40s)) << daemon.error();
    const std::string log = daemon.error();
    EXPECT_EQ(log.find("the focus could not be read"), std::string::npos) << log;
    EXPECT_NE(log.find("  kept: pasted"), std::string::npos) << log;
    EXPECT_NE(readFile(cleaned).value_or("").find(words), std::string::npos) << "the clean-up was not asked\n" << log;
    EXPECT_TRUE(waitFor([&] { return window.report() && window.report()->text.find(words) != std::string::npos; }, 10s))
        << "the words are not in the dialog's field: " << (window.report() ? window.report()->text : "");
    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// The crash cases: one the focus events named, one only a look could find.
class PasswordFieldOutOfReachAtACrash : public PasswordFieldOutOfReach {};

INSTANTIATE_TEST_SUITE_P(SomeWindows, PasswordFieldOutOfReachAtACrash, testing::Values(windowCases[1], windowCases[4]),
                         [](const testing::TestParamInfo<WindowCase>& given) { return std::string(given.param.name); });

TEST_P(PasswordFieldOutOfReachAtACrash, aCrashWhileTheKeyIsHeldLeavesAMarkedSpoolThatComesBackMasked) {
    const auto spoolFolder = support / "dictation-spool";
    auto window = openWindow();
    if (HasFailure()) return;
    {
        BackgroundProcess crashing(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(crashing.waitForError("listening on right Ctrl hold", 60s)) << crashing.error();
        prepare(*window);
        DictationDesktop::Keyboard keyboard;
        keyboard.press(XK_Control_R);
        devices->play(speech.file);
        const bool spooled = waitFor([&] { return spooledASecond(spoolFolder); }, 10s);
        crashing.signal(SIGKILL);
        crashing.wait(20s);
        keyboard.release(XK_Control_R);
        ASSERT_TRUE(spooled) << "nothing reached the spool\n" << crashing.error();
    }
    window->resume();
    const auto left = AudioSpool::leftovers(spoolFolder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(AudioSpool::isSecureField(left[0])) << left[0] << " is not marked as a password field's";

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("recovery: saved to My dictations", 60s)) << daemon.error();
    const RecordingLibrary library{home / "Videos" / "Tovrin"};
    const auto notes = library.all();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "Password field: not pasted");
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(support / "dictations.json"); }, 10s));
    expectTheWordsNowhere();
    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
