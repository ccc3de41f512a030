// The dictation pill as a user meets it: the tray application under the test session's X server
// (no window manager, no compositor), a small model that always writes the same words, the
// right Ctrl key held through XTEST while speech plays into a microphone of the test's own, and
// the pill's window as the X server sees it while the words go into a focused field.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <atomic>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "DictationDesktop.hpp"
#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/AskDesktop.hpp"
#include "EndToEnd/CaptureSupport.hpp"
#include "EndToEnd/DaemonDictation.hpp"
#include "EndToEnd/FakeScreenSaver.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Capture/AudioSpool.hpp"
#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/ToolScript.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

namespace tovrin {
namespace {

namespace ct = capturetest;
using namespace std::chrono_literals;
using DictationDesktop::waitFor;
using daemondictation::DictationPillThroughTheDaemon;
using daemondictation::dogModel;
using daemondictation::writeTheStandInCodex;

// The dictation panel is 520 wide; its pill's body starts 14 below the window's top (the room
// of its shadow) and sits 12 under the top of the screen.
constexpr int panelWidth = 520;
constexpr int bodyInset = 14;
constexpr int bodyBelowTop = 12;


// What the X server says of a window, through a connection of the test's own.
class XServer {
public:
    XServer() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~XServer() { xcb_disconnect(m_connection); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool connected() const { return xcb_connection_has_error(m_connection) == 0; }
    xcb_connection_t* connection() const { return m_connection; }

    struct Rectangle {
        int x = 0, y = 0, width = 0, height = 0;
    };

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root; }

    Rectangle rootGeometry() const {
        Rectangle area;
        if (auto* reply = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, root()), nullptr)) {
            area = {0, 0, reply->width, reply->height};
            std::free(reply);
        }
        return area;
    }

    // The window's place on the root window and its size.
    std::optional<Rectangle> frame(xcb_window_t window) const {
        auto* geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!geometry) return std::nullopt;
        Rectangle frame{0, 0, geometry->width, geometry->height};
        std::free(geometry);
        auto* place = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, root(), 0, 0), nullptr);
        if (!place) return std::nullopt;
        frame.x = place->dst_x;
        frame.y = place->dst_y;
        std::free(place);
        return frame;
    }

    // How many rectangles make the window's input shape; none lets every click through.
    std::optional<int> inputRectangles(xcb_window_t window) const {
        auto* reply = xcb_shape_get_rectangles_reply(
            m_connection, xcb_shape_get_rectangles(m_connection, window, XCB_SHAPE_SK_INPUT), nullptr);
        if (!reply) return std::nullopt;
        const int count = reply->rectangles_len;
        std::free(reply);
        return count;
    }

private:
    xcb_connection_t* m_connection;
};

// The visible window with this name, as xdotool finds it; 0 for none.
xcb_window_t visibleWindow(const std::string& name) {
    const auto found = ChildProcess::run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", name}, {}, 10s);
    const auto line = found.output.substr(0, found.output.find('\n'));
    return line.empty() ? 0 : static_cast<xcb_window_t>(std::stoul(line));
}

// A transcribed recording of the morning, so that there is something to ask about.
void addTheDesignReview(const RecordingLibrary& library) {
    RecordingInfo review = library.create(std::chrono::system_clock::now() - 2h, RecordingInfo::Kind::screen);
    review.title = "Design review";
    review.duration = 600;
    review.transcript = RecordingInfo::Stage::done;
    review.summary = RecordingInfo::Stage::done;
    library.save(review);
    writeFileAtomically(library.file(review.id, "transcript.md"), "**[00:10]** **Me:** The deck is late\n");
    writeFileAtomically(library.file(review.id, "summary.md"), "## Summary\n\nThe deck is late.\n");
}

// The Ask page counts the one recording a question reads: the design review, not the note of
// a password field.
void countsOnlyTheDesignReview() {
    EXPECT_TRUE(waitFor([] {
        AtspiAccessible* count = findNameHolding("Answers from 1 transcribed recording");
        if (count) g_object_unref(count);
        return count != nullptr;
    }, 5s)) << describeDesktop();
}

// A signed-in claude that keeps every input and argument it is given in `given`, and answers
// only the question, which it also writes to `asked`.
void writeTheStandInClaude(const std::filesystem::path& home, const std::filesystem::path& given,
                           const std::filesystem::path& asked) {
    writeToolScript(home / ".local" / "bin" / "claude",
                    "if [ \"$1\" = auth ]; then echo '{\"loggedIn\": true}'; exit 0; fi\n"
                    "if [ \"$1\" = --version ]; then echo '2.1.0 (Claude Code)'; exit 0; fi\n"
                    "input=$(cat; echo .)\n"
                    "printf '%s\\n' \"$@\" \"${input%.}\" >> " + shellQuoted(given.string()) + "\n"
                    "case $input in *'QUESTION: '*) printf '%s' \"${input%.}\" > " + shellQuoted(asked.string()) +
                        "; printf '%s\\n' 'Nothing came up.';; esac\n");
}


TEST_F(DictationPillThroughTheDaemon, aDictationShowsAClickThroughPillAtTheTopCentreUntilItIsPasted) {
    XServer server;
    ASSERT_TRUE(server.connected());
    DictationDesktop::TestWindow window("text");
    ASSERT_TRUE(window.waitUntilReady());

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold", 60s)) << daemon.error();
    EXPECT_EQ(visibleWindow("Tovrin dictation pill"), 0u) << "no pill before a dictation";

    // The pointer on the screen, away from the pill's place; the field keeps the focus.
    ChildProcess::run("/usr/bin/xdotool", {"mousemove", "100", "500"}, {}, 10s);
    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    xcb_window_t pill = 0;
    waitFor([&] { return (pill = visibleWindow("Tovrin dictation pill")) != 0; }, 10s);
    if (!pill) keyboard.release(XK_Control_R);
    ASSERT_NE(pill, 0u) << "no dictation pill while the key is held\n" << daemon.error();
    waitFor([] { return false; }, 300ms); // the panel settles in its place

    const auto screen = server.rootGeometry();
    const auto frame = server.frame(pill);
    const auto shape = server.inputRectangles(pill);

    speakAndRelease(keyboard);

    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, panelWidth);
    EXPECT_EQ(frame->x + frame->width / 2, screen.x + screen.width / 2) << "centred on the pointer's screen";
    EXPECT_EQ(frame->y + bodyInset, screen.y + bodyBelowTop) << "the body just under the top";
    EXPECT_EQ(shape, 0) << "clicks pass through the dictation pill";

    ASSERT_TRUE(daemon.waitForError("  kept: pasted", 30s)) << daemon.error();
    EXPECT_NE(visibleWindow("Tovrin dictation pill"), 0u) << "\"Pasted\" shows first";
    EXPECT_TRUE(waitFor([&] { return window.report() && window.report()->text.find("dog") != std::string::npos; }, 10s))
        << (window.report() ? window.report()->text : "no report");
    EXPECT_TRUE(waitFor([] { return visibleWindow("Tovrin dictation pill") == 0; }, 10s))
        << "the pill goes after \"Pasted\"";

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// Before the model is on the computer (the model hub cannot be reached) the key records
// nothing, and the pill says why instead of nothing happening at all.
TEST_F(DictationPillThroughTheDaemon, aKeyPressWithoutTheModelShowsWhyAndRecordsNothing) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the pill through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    std::filesystem::remove_all(folder / "home" / ".local" / "share" / "tovrin" / "models");
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("warmup failed: ", 60s)) << daemon.error();
    waitFor([] { return false; }, 500ms); // the key is watched once the display is known

    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    xcb_window_t pill = 0;
    waitFor([&] { return (pill = visibleWindow("Tovrin dictation pill")) != 0; }, 10s);
    const auto holds = [](const char* text) {
        AtspiAccessible* shown = findNameHolding(text);
        if (shown) g_object_unref(shown);
        return shown != nullptr;
    };
    // The pill says it in a form that fits; its Show leads to the whole reason.
    const bool told = waitFor([&] { return holds("Couldn\u2019t load Base (English)") && holds("Show"); }, 5s);
    keyboard.release(XK_Control_R);
    ASSERT_NE(pill, 0u) << "no pill for a press without the model\n" << daemon.error();
    EXPECT_TRUE(told) << describeDesktop();
    EXPECT_FALSE(holds("Couldn\u2019t load Base (English): ")) << describeDesktop();
    EXPECT_TRUE(daemon.waitForError("dictation: not ready: Couldn\u2019t load Base (English): "))
        << daemon.error();
    waitFor([] { return false; }, 1s);
    EXPECT_EQ(daemon.error().find("\u25CF recording"), std::string::npos) << daemon.error();

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// The pill's daemon under each window manager these tests know; one not installed here is
// skipped, and says so.
class DictationPillUnderAWindowManager : public DictationPillThroughTheDaemon,
                                         public testing::WithParamInterface<WindowManager> {};

INSTANTIATE_TEST_SUITE_P(EachWindowManager, DictationPillUnderAWindowManager, testing::ValuesIn(WindowManager::all()),
                         [](const testing::TestParamInfo<WindowManager>& manager) { return manager.param.name; });

// "Show" on a voice note's pill while the recordings window is minimised brings the window
// back as the user left it (maximised here), on the note.
TEST_P(DictationPillUnderAWindowManager, showOnAVoiceNoteRestoresTheMinimisedRecordingsWindow) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to press the pill through: run through scripts/test-env";
    const ScopedWindowManager manager(GetParam(), folder.path());
    if (manager.missing()) GTEST_SKIP() << *manager.missing();
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    environment["TOVRIN_DESIGN_HOOKS"] = "1"; // the window opens without an account
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold", 60s)) << daemon.error();
    const auto sent = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings/snapshot"}, environment, 20s);
    ASSERT_EQ(sent.exitCode, 0) << sent.error;
    xcb_window_t window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = visibleWindow("^Recordings$")) != 0; }, 10s)) << daemon.error();
    XServer server;
    ASSERT_TRUE(server.connected());
    const auto maximised = [&] {
        return hasWindowState(server.connection(), window, "_NET_WM_STATE_MAXIMIZED_VERT") &&
               hasWindowState(server.connection(), window, "_NET_WM_STATE_MAXIMIZED_HORZ");
    };
    addWindowStates(server.connection(), window, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    ASSERT_TRUE(waitFor(maximised, 5s)) << "the window manager did not maximise the window";
    // The window looks for its frame in its first seconds, to fit it into the work area; a
    // window maximised before that stays so.
    waitFor([] { return false; }, 2500ms);
    ASSERT_TRUE(maximised()) << "the window was fitted out of its maximised state\n" << daemon.error();
    // Minimised is what the window manager says, not whether the window is mapped: a
    // compositing manager (mutter) keeps a minimised window mapped for its previews.
    const auto minimised = [&] { return hasWindowState(server.connection(), window, "_NET_WM_STATE_HIDDEN"); };
    ChildProcess::run("/usr/bin/xdotool", {"windowminimize", "--sync", std::to_string(window)}, {}, 10s);
    ASSERT_TRUE(waitFor(minimised, 5s)) << "the window did not go down";
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(server.connection())).data->root;
    const auto active = [&] {
        const auto named = property32(server.connection(), root, "_NET_ACTIVE_WINDOW");
        return named.empty() ? xcb_window_t(0) : xcb_window_t(named.front());
    };

    // Nothing has the focus: the words are kept as a voice note, and its pill offers Show.
    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    waitFor([] { return false; }, 300ms);
    speakAndRelease(keyboard);
    ASSERT_TRUE(daemon.waitForError("  kept: saved to My dictations", 30s)) << daemon.error();
    ASSERT_TRUE(waitFor([] { return pressButton("Show"); }, 4s)) << describeDesktop();
    EXPECT_TRUE(waitFor([&] { return !minimised() && visibleWindow("^Recordings$") != 0; }, 10s))
        << "the recordings window stays minimised\n" << daemon.error();
    EXPECT_TRUE(waitFor(maximised, 5s)) << "the window came back, but no longer maximised\n" << daemon.error();
    EXPECT_TRUE(waitFor([&] { return active() == window; }, 5s)) << "the window came back, but is not the active one";
    EXPECT_TRUE(daemon.waitForError("recordings: showing ")) << daemon.error();

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// The daemon beside a focused field, once it listens on the dictation key; the key held for
// `hold` while `during` runs (the microphone hears nothing unless it plays), then let go.
class DictationThroughTheDaemon : public DictationPillThroughTheDaemon {
protected:
    void startListening() {
        field = std::make_unique<DictationDesktop::TestWindow>("text");
        ASSERT_TRUE(field->waitUntilReady());
        daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                     environment, folder.path());
        ASSERT_TRUE(daemon->waitForError("listening on right Ctrl hold", 60s)) << daemon->error();
    }

    void dictate(const std::function<void()>& during) {
        DictationDesktop::Keyboard keyboard;
        keyboard.press(XK_Control_R);
        during();
        keyboard.release(XK_Control_R);
    }

    void TearDown() override {
        if (!daemon) return;
        daemon->signal(SIGTERM);
        EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
    }

    std::unique_ptr<DictationDesktop::TestWindow> field;
    std::unique_ptr<BackgroundProcess> daemon;
};

// While the key is held the desktop's screen saver is asked to stay off, and let go once the
// dictation is over.
TEST_F(DictationThroughTheDaemon, aDictationKeepsTheScreenOnUntilItEnds) {
    FakeScreenSaver saver;
    ASSERT_TRUE(saver.isServing());
    startListening();
    bool held = false;
    dictate([&] {
        held = saver.waitFor([](const auto& calls) { return !calls.empty(); }, 10s);
        devices->play(speech.file);
    });
    ASSERT_TRUE(held) << "nothing kept the screen on while dictating\n" << daemon->error();
    ASSERT_TRUE(daemon->waitForError("  kept: ", 30s)) << daemon->error();
    ASSERT_TRUE(saver.waitFor([](const auto& calls) { return calls.size() >= 2; }, 10s)) << "the hold was kept";
    const auto calls = saver.calls();
    EXPECT_EQ(calls[0].method, "Inhibit");
    EXPECT_EQ(calls[0].application, "Tovrin");
    EXPECT_EQ(calls[0].reason, "Dictating");
    EXPECT_EQ(calls[1].method, "UnInhibit");
    EXPECT_EQ(calls[1].cookie, calls[0].cookie);
}

// A dictation whose chosen microphone is gone records from another and says so, as a recording does.
TEST_F(DictationThroughTheDaemon, aDictationOnAFallbackMicrophoneSaysSo) {
    writeFileAtomically(folder / "home" / ".config" / "tovrin" / "settings.json",
                        R"({"recording": {"microphoneID": "tovrin-test-unplugged", "liveTranscription": "off"},)"
                        R"( "onboarding": {"completed": true}})");
    startListening();
    dictate([] { waitFor([] { return false; }, 1500ms); });
    EXPECT_TRUE(daemon->waitForError("isn’t connected. Tovrin uses ", 20s)) << daemon->error();
}

// A chosen microphone that hears nothing: the pill says so and offers the desktop's default,
// and pressing that forgets the choice in the saved settings.
TEST_F(DictationThroughTheDaemon, aSilentMicrophonesPillOffersTheSystemDefaultAndUsesIt) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to press the pill through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    startListening();
    // Nothing plays into the chosen microphone while the key is held.
    dictate([] { waitFor([] { return false; }, 2500ms); });
    const std::string message = "No sound from " + devices->microphone();
    EXPECT_TRUE(waitFor([&] {
        AtspiAccessible* said = findNameHolding(message);
        if (said) g_object_unref(said);
        return said != nullptr;
    }, 10s)) << describeDesktop() << "\n" << daemon->error();
    EXPECT_TRUE(waitFor([] { return pressButton("Use System Default"); }, 10s))
        << "no \"Use System Default\" on the pill\n" << describeDesktop() << "\n" << daemon->error();
    EXPECT_TRUE(daemon->waitForError("microphone: System Default, from the pill", 10s)) << daemon->error();
    const auto settingsFile = folder / "home" / ".config" / "tovrin" / "settings.json";
    std::optional<Json> saved;
    EXPECT_TRUE(waitFor([&] {
        const auto text = readFile(settingsFile);
        saved = text ? Json::parse(*text, nullptr, false) : Json();
        return saved && saved->is_object() && !saved->value("recording", Json::object()).contains("microphoneID");
    }, 10s)) << readFile(settingsFile).value_or("no settings file");
    EXPECT_EQ(saved->value("recording", Json::object()).value("liveTranscription", ""), "off")
        << "the rest of the settings stays";
}

// Words dictated into a password field: kept as a marked voice note whose record holds the
// mask, copied by the pill as concealed content, and never given to an engine, neither for
// the suggested questions nor for a question asked on the Ask page.
TEST_F(DictationPillThroughTheDaemon, aPasswordFieldsWordsAreCopiedConcealedAndNeverReachAnEngine) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to press the pill and the Ask page through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    const auto home = folder / "home";
    writeFileAtomically(home / ".config" / "tovrin" / "settings.json",
                        R"({"recording": {"microphoneID": ")" + devices->microphone() +
                            R"(", "liveTranscription": "off", "summary": "claude"}, "onboarding": {"completed": true}})");
    const RecordingLibrary library{home / "Videos" / "Tovrin"};
    addTheDesignReview(library);
    const auto given = folder / "engine-input";
    const auto asked = folder / "asked";
    writeTheStandInClaude(home, given, asked);

    DictationDesktop::TestWindow window("password");
    ASSERT_TRUE(window.waitUntilReady());
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold", 60s)) << daemon.error();
    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    waitFor([] { return false; }, 300ms);
    speakAndRelease(keyboard);
    ASSERT_TRUE(daemon.waitForError("  kept: saved to My dictations \u00B7 secure field", 30s)) << daemon.error();
    EXPECT_EQ(window.report()->password, "") << "nothing typed into the field";

    // The pill's Copy, pressed while it shows, copies the words marked for clipboard managers.
    EXPECT_TRUE(waitFor([] { return pressButton("Copy"); }, 4s)) << describeDesktop();
    const auto read = [&](std::vector<std::string> arguments) {
        return ChildProcess::run("/usr/bin/xclip", std::move(arguments), environment, 10s).output;
    };
    EXPECT_TRUE(waitFor([&] { return read({"-o", "-selection", "clipboard"}).find("dog") != std::string::npos; }, 5s));
    EXPECT_NE(read({"-o", "-selection", "clipboard", "-t", "TARGETS"}).find("x-kde-passwordManagerHint"),
              std::string::npos);

    // The note's record holds the mark and the mask; the words are in its transcript only.
    std::optional<RecordingInfo> note;
    for (const RecordingInfo& record : library.all())
        if (record.kind == RecordingInfo::Kind::voiceNote) note = record;
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->secureField);
    EXPECT_EQ(note->title, "Password field: not pasted");
    EXPECT_EQ(readFile(library.file(note->id, "recording.json"))->find("dog"), std::string::npos);
    EXPECT_NE(readFile(library.file(note->id, "transcript.md"))->find("dog"), std::string::npos);
    const auto historyFile = home / ".local" / "share" / "tovrin" / "dictations.json";
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(historyFile); }, 10s));
    EXPECT_EQ(readFile(historyFile).value_or("").find("dog"), std::string::npos) << *readFile(historyFile);

    ASSERT_NO_FATAL_FAILURE(askTheSuggestedQuestion(daemon, environment, asked, countsOnlyTheDesignReview));
    const std::string input = readFile(given).value_or("");
    EXPECT_NE(input.find("The deck is late"), std::string::npos) << input;
    EXPECT_EQ(input.find("dog"), std::string::npos) << "a password field's words reached the engine\n" << input;
    EXPECT_EQ(input.find("Password field"), std::string::npos) << input;

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// With the Codex clean-up on, a dictation into a password field still never reaches it: the
// field is known when the key goes down.
TEST_F(DictationPillThroughTheDaemon, aPasswordFieldsWordsNeverGoToTheCodexCleanUp) {
    const auto home = folder / "home";
    writeFileAtomically(home / ".config" / "tovrin" / "settings.json",
                        R"({"recording": {"microphoneID": ")" + devices->microphone() +
                            R"(", "liveTranscription": "off"}, "cleanup": {"mode": "codex"},)"
                            R"( "onboarding": {"completed": true}})");
    const auto cleaned = folder / "cleanup-input";
    writeTheStandInCodex(home, cleaned);

    DictationDesktop::TestWindow window("password");
    ASSERT_TRUE(window.waitUntilReady());
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold", 60s)) << daemon.error();
    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    waitFor([] { return false; }, 300ms);
    speakAndRelease(keyboard);
    ASSERT_TRUE(daemon.waitForError("  kept: saved to My dictations \u00B7 secure field", 30s)) << daemon.error();
    EXPECT_EQ(window.report()->password, "") << "nothing typed into the field";
    EXPECT_FALSE(std::filesystem::exists(cleaned))
        << "the clean-up was given a password field's words: " << readFile(cleaned).value_or("");

    // The note keeps the words as dictated, behind the mask.
    const RecordingLibrary library{home / "Videos" / "Tovrin"};
    const auto notes = library.all();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].secureField);
    EXPECT_NE(readFile(library.file(notes[0].id, "transcript.md")).value_or("").find("dog"), std::string::npos);

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// The daemon is killed while the key is held over a password field. The next start brings
// the dictation back as the password field's note it would have been: marked and masked, its
// history entry marked, and neither the clean-up nor a question on the Ask page is given it.
TEST_F(DictationPillThroughTheDaemon, aPasswordDictationCutShortByACrashComesBackMarked) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to reach the Ask page through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    const auto home = folder / "home";
    writeFileAtomically(home / ".config" / "tovrin" / "settings.json",
                        R"({"recording": {"microphoneID": ")" + devices->microphone() +
                            R"(", "liveTranscription": "off", "summary": "claude"}, "cleanup": {"mode": "codex"},)"
                            R"( "onboarding": {"completed": true}})");
    const RecordingLibrary library{home / "Videos" / "Tovrin"};
    addTheDesignReview(library);
    const auto given = folder / "engine-input";
    const auto asked = folder / "asked";
    writeTheStandInClaude(home, given, asked);
    const auto cleaned = folder / "cleanup-input";
    writeTheStandInCodex(home, cleaned);
    const auto support = home / ".local" / "share" / "tovrin";
    const auto spoolFolder = support / "dictation-spool";

    DictationDesktop::TestWindow window("password");
    ASSERT_TRUE(window.waitUntilReady());
    ASSERT_TRUE(crashOnceSpooled(spoolFolder));
    ASSERT_EQ(library.all().size(), 1u) << "a note before the next start";

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("recovery: 1 dictation(s) left on disk")) << daemon.error();
    ASSERT_TRUE(daemon.waitForError("recovery: saved to My dictations", 60s)) << daemon.error();
    EXPECT_TRUE(AudioSpool::leftovers(spoolFolder).empty());

    std::optional<RecordingInfo> note;
    for (const RecordingInfo& record : library.all())
        if (record.kind == RecordingInfo::Kind::voiceNote) note = record;
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->secureField);
    EXPECT_EQ(note->title, "Password field: not pasted");
    EXPECT_EQ(readFile(library.file(note->id, "recording.json"))->find("dog"), std::string::npos);
    EXPECT_NE(readFile(library.file(note->id, "transcript.md")).value_or("").find("dog"), std::string::npos);
    const DictationHistory history(support / "dictations.json", support / "dictation-audio",
                                   [] { return HistoryRetention::forever; });
    std::vector<DictationHistory::Entry> entries;
    EXPECT_TRUE(waitFor([&] { return (entries = history.load()).size() == 1; }, 10s))
        << readFile(support / "dictations.json").value_or("no history");
    if (!entries.empty()) {
        EXPECT_EQ(entries[0].reason, SaveReason::secureField);
        EXPECT_EQ(entries[0].noteID, note->id);
    }
    EXPECT_EQ(readFile(support / "dictations.json").value_or("").find("dog"), std::string::npos)
        << "a password field's words in the history";
    // The stand-in Codex may be asked about the design review's notes meanwhile: what counts is
    // that it is never given the words.
    EXPECT_EQ(readFile(cleaned).value_or("").find("dog"), std::string::npos)
        << "the clean-up was given a password field's words: " << readFile(cleaned).value_or("");

    ASSERT_NO_FATAL_FAILURE(askTheSuggestedQuestion(daemon, environment, asked, countsOnlyTheDesignReview));
    const std::string input = readFile(given).value_or("");
    EXPECT_NE(input.find("The deck is late"), std::string::npos) << input;
    EXPECT_EQ(input.find("dog"), std::string::npos) << "a password field's words reached the engine\n" << input;

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// A password field drawn by GTK is known as one too, whose accessible tree differs from Qt's
// (GTK 4 marks only its windows as shown on screen): its words never reach the Codex clean-up,
// and a crash while the key is held over it leaves a spool marked as a password field's.
class PasswordFieldOfAGtkWindow : public DictationPillThroughTheDaemon,
                                  public testing::WithParamInterface<DictationDesktop::Toolkit> {
protected:
    void SetUp() override {
        DictationPillThroughTheDaemon::SetUp();
        if (IsSkipped()) return;
        if (const auto why = DictationDesktop::TestWindow::missing(GetParam())) GTEST_SKIP() << *why;
        home = folder / "home";
        writeFileAtomically(home / ".config" / "tovrin" / "settings.json",
                            R"({"recording": {"microphoneID": ")" + devices->microphone() +
                                R"(", "liveTranscription": "off"}, "cleanup": {"mode": "codex"},)"
                                R"( "onboarding": {"completed": true}})");
        cleaned = folder / "cleanup-input";
        writeTheStandInCodex(home, cleaned);
    }

    std::filesystem::path home;
    std::filesystem::path cleaned;
};

INSTANTIATE_TEST_SUITE_P(EachGtk, PasswordFieldOfAGtkWindow,
                         testing::Values(DictationDesktop::Toolkit::gtk3, DictationDesktop::Toolkit::gtk4),
                         [](const testing::TestParamInfo<DictationDesktop::Toolkit>& toolkit) {
                             return std::string(toolkit.param == DictationDesktop::Toolkit::gtk3 ? "gtk3" : "gtk4");
                         });

TEST_P(PasswordFieldOfAGtkWindow, itsWordsAreSavedMarkedAndNeverGoToTheCodexCleanUp) {
    DictationDesktop::TestWindow window(GetParam(), "password");
    ASSERT_TRUE(window.waitUntilReady()) << "the GTK window did not take the focus";
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold", 60s)) << daemon.error();
    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    waitFor([] { return false; }, 300ms);
    speakAndRelease(keyboard);
    ASSERT_TRUE(daemon.waitForError("  kept: saved to My dictations \u00B7 secure field", 30s)) << daemon.error();
    ASSERT_TRUE(window.report());
    EXPECT_EQ(window.report()->password, "") << "nothing typed into the field";
    EXPECT_FALSE(std::filesystem::exists(cleaned))
        << "the clean-up was given a password field's words: " << readFile(cleaned).value_or("");
    const RecordingLibrary library{home / "Videos" / "Tovrin"};
    const auto notes = library.all();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].secureField);

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

TEST_P(PasswordFieldOfAGtkWindow, aCrashWhileTheKeyIsHeldLeavesASpoolMarkedAsItsAndItComesBackMarked) {
    const auto support = home / ".local" / "share" / "tovrin";
    const auto spoolFolder = support / "dictation-spool";
    DictationDesktop::TestWindow window(GetParam(), "password");
    ASSERT_TRUE(window.waitUntilReady()) << "the GTK window did not take the focus";
    ASSERT_TRUE(crashOnceSpooled(spoolFolder));
    const auto left = AudioSpool::leftovers(spoolFolder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(AudioSpool::isSecureField(left[0])) << left[0] << " is not marked as a password field's";

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("recovery: saved to My dictations", 60s)) << daemon.error();
    const RecordingLibrary library{home / "Videos" / "Tovrin"};
    const auto notes = library.all();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].secureField);
    EXPECT_EQ(notes[0].title, "Password field: not pasted");
    const auto historyFile = support / "dictations.json";
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(historyFile); }, 10s));
    EXPECT_EQ(readFile(historyFile).value_or("").find("dog"), std::string::npos) << "a password field's words in the history";
    EXPECT_EQ(readFile(cleaned).value_or("").find("dog"), std::string::npos)
        << "the clean-up was given a password field's words: " << readFile(cleaned).value_or("");

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// Dictating while the program's own Recordings window is in front: the focus is read in the
// program itself, so a button takes no text (the words become a voice note, and the pill never
// says Pasted) and the search field takes them as any application's field does.
class DictationIntoTheRecordingsWindow : public DictationPillThroughTheDaemon {
protected:
    void SetUp() override {
        DictationPillThroughTheDaemon::SetUp();
        if (IsSkipped()) return;
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        environment["TOVRIN_DESIGN_HOOKS"] = "1"; // the window opens without an account
        daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                     environment, folder.path());
        ASSERT_TRUE(daemon->waitForError("listening on right Ctrl hold", 60s)) << daemon->error();
        const auto shown = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s);
        ASSERT_EQ(shown.exitCode, 0) << shown.error;
        xcb_window_t window = 0;
        ASSERT_TRUE(waitFor([&] { return (window = visibleWindow("^Recordings$")) != 0; }, 10s)) << daemon->error();
        ChildProcess::run("/usr/bin/xdotool", {"windowfocus", "--sync", std::to_string(window)}, {}, 10s);
    }

    void TearDown() override {
        if (!daemon) return;
        daemon->signal(SIGTERM);
        EXPECT_EQ(daemon->wait(20s), 0) << daemon->error();
    }

    // Gives the keyboard focus to the window's control of this role and name.
    bool focus(AtspiRole role, const std::string& name) {
        return waitFor([&] {
            AtspiAccessible* control = findOnDesktop(role, name);
            if (!control) return false;
            bool focused = false;
            if (AtspiComponent* component = atspi_accessible_get_component_iface(control)) {
                atspi_component_grab_focus(component, nullptr);
                g_object_unref(component);
                AtspiStateSet* states = atspi_accessible_get_state_set(control);
                focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
                if (states) g_object_unref(states);
            }
            g_object_unref(control);
            return focused;
        }, 10s);
    }

    void dictate() {
        DictationDesktop::Keyboard keyboard;
        keyboard.press(XK_Control_R);
        waitFor([] { return false; }, 300ms);
        speakAndRelease(keyboard);
    }

    static bool pillSaysPasted() {
        AtspiAccessible* said = findNameHolding("Pasted");
        if (said) g_object_unref(said);
        return said != nullptr;
    }

    std::unique_ptr<BackgroundProcess> daemon;
};

TEST_F(DictationIntoTheRecordingsWindow, aFocusedButtonTakesNoTextSoTheWordsBecomeAVoiceNote) {
    ASSERT_TRUE(focus(ATSPI_ROLE_PUSH_BUTTON, "Settings")) << "the sidebar's Settings\n" << describeDesktop();
    dictate();
    bool saidPasted = false;
    const bool kept = waitFor([&] {
        saidPasted = saidPasted || pillSaysPasted();
        return daemon->error().find("  kept: ") != std::string::npos;
    }, 30s);
    ASSERT_TRUE(kept) << daemon->error();
    EXPECT_TRUE(daemon->waitForError("  kept: saved to My dictations \u00B7 nothing focused", 1s)) << daemon->error();
    waitFor([&] { return (saidPasted = saidPasted || pillSaysPasted()); }, 2s);
    EXPECT_FALSE(saidPasted) << "the pill said Pasted";
    const RecordingLibrary library{folder / "home" / "Videos" / "Tovrin"};
    EXPECT_TRUE(waitFor([&] { return library.all().size() == 1; }, 10s)) << "no voice note";
    EXPECT_EQ(daemon->error().find("No such method"), std::string::npos) << daemon->error();
}

TEST_F(DictationIntoTheRecordingsWindow, itsFocusedSearchFieldTakesTheWords) {
    ASSERT_TRUE(waitFor([] { return pressButton("Search"); }, 10s)) << "the sidebar's Search\n" << describeDesktop();
    ASSERT_TRUE(focus(ATSPI_ROLE_TEXT, "Search")) << "the search field\n" << describeDesktop();
    dictate();
    ASSERT_TRUE(daemon->waitForError("  kept: pasted", 30s)) << daemon->error();
    EXPECT_TRUE(waitFor([] {
        AtspiAccessible* field = findOnDesktop(ATSPI_ROLE_TEXT, "Search");
        if (!field) return false;
        AtspiText* text = atspi_accessible_get_text_iface(field);
        gchar* content = text ? atspi_text_get_text(text, 0, -1, nullptr) : nullptr;
        const bool arrived = content && std::string(content).find("dog") != std::string::npos;
        g_free(content);
        if (text) g_object_unref(text);
        g_object_unref(field);
        return arrived;
    }, 10s)) << describeDesktop();
    // The history names the program as people know it, not by its binary.
    const auto support = folder / "home" / ".local" / "share" / "tovrin";
    const DictationHistory history(support / "dictations.json", support / "dictation-audio",
                                   [] { return HistoryRetention::forever; });
    std::vector<DictationHistory::Entry> entries;
    ASSERT_TRUE(waitFor([&] { return (entries = history.load()).size() == 1; }, 10s));
    EXPECT_EQ(entries[0].app, "Tovrin");
}

// Whether the accessibility service says a password field has the keyboard focus.
bool aPasswordFieldIsFocused() {
    AtspiAccessible* found = findOnDesktopWhere([](AtspiAccessible* node) {
        GError* error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(node, &error);
        if (error) {
            g_error_free(error);
            return false;
        }
        if (role != ATSPI_ROLE_PASSWORD_TEXT) return false;
        AtspiStateSet* states = atspi_accessible_get_state_set(node);
        const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        if (states) g_object_unref(states);
        return focused;
    });
    if (found) g_object_unref(found);
    return found != nullptr;
}

// The key goes down over the text field, and the password field takes the focus while it is
// held, as a keyring prompt that grabs it or a login field clicked after the press does. With
// the Codex clean-up on, none of the words reach it, nothing is typed, and no file holds them.
class DictationIntoAFocusThatMovesToAPasswordField : public DictationPillThroughTheDaemon {
protected:
    void SetUp() override {
        DictationPillThroughTheDaemon::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("TOVRIN_TEST_ATSPI"))
            GTEST_SKIP() << "no accessibility bus to see the focus move through: run through scripts/test-env";
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        writeFileAtomically(home / ".config" / "tovrin" / "settings.json",
                            R"({"recording": {"microphoneID": ")" + devices->microphone() +
                                R"(", "liveTranscription": "off"}, "cleanup": {"mode": "codex"},)"
                                R"( "onboarding": {"completed": true}})");
        writeTheStandInCodex(home, cleaned);
        window = std::make_unique<DictationDesktop::TestWindow>("text");
        ASSERT_TRUE(window->waitUntilReady());
    }

    // Holds the key over the text field, moves the focus to the password field once the
    // recording runs and speaks; `whileHeld` runs once the service sees the password field
    // focused, with the key still down.
    void dictateWhileTheFocusMoves(BackgroundProcess& daemon, DictationDesktop::Keyboard& keyboard,
                                   const std::function<void()>& whileHeld) {
        keyboard.press(XK_Control_R);
        ASSERT_TRUE(daemon.waitForError("\u25CF recording", 10s)) << daemon.error();
        std::atomic<bool> played{false};
        std::thread player([&] {
            devices->play(speech.file);
            played = true;
        });
        window->focusThePasswordField();
        const bool moved = waitFor(aPasswordFieldIsFocused, 5s);
        if (moved && whileHeld) whileHeld();
        waitFor([&] { return played.load(); }, 20s);
        player.join();
        EXPECT_TRUE(moved) << "the password field did not take the focus\n" << describeDesktop();
    }

    // Neither the clean-up, the field, the history nor a note's record holds the words.
    void expectTheWordsNowhere() {
        EXPECT_EQ(readFile(cleaned).value_or("").find("dog"), std::string::npos)
            << "the clean-up was given a password field's words: " << readFile(cleaned).value_or("");
        EXPECT_EQ(window->report()->password, "") << "typed into the password field";
        EXPECT_EQ(window->report()->text, "") << "typed into the text field";
        EXPECT_EQ(readFile(support / "dictations.json").value_or("").find("dog"), std::string::npos)
            << "a password field's words in the history: " << readFile(support / "dictations.json").value_or("");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 home / "Videos", std::filesystem::directory_options::skip_permission_denied)) {
            if (entry.path().filename() != "recording.json") continue;
            EXPECT_EQ(readFile(entry.path()).value_or("").find("dog"), std::string::npos) << entry.path();
        }
    }

    const std::filesystem::path home = folder / "home";
    const std::filesystem::path support = home / ".local" / "share" / "tovrin";
    const std::filesystem::path cleaned = folder / "cleanup-input";
    std::unique_ptr<DictationDesktop::TestWindow> window;
};

TEST_F(DictationIntoAFocusThatMovesToAPasswordField, theWordsAreKeptAsThePasswordFieldsNoteAndGoNowhereElse) {
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold", 60s)) << daemon.error();
    DictationDesktop::Keyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(dictateWhileTheFocusMoves(daemon, keyboard, {}));
    waitFor([] { return false; }, 200ms);
    keyboard.release(XK_Control_R);
    ASSERT_TRUE(daemon.waitForError("  kept: saved to My dictations \u00B7 secure field", 30s)) << daemon.error();

    const RecordingLibrary library{home / "Videos" / "Tovrin"};
    const auto notes = library.all();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].secureField);
    EXPECT_EQ(notes[0].title, "Password field: not pasted");
    EXPECT_NE(readFile(library.file(notes[0].id, "transcript.md")).value_or("").find("dog"), std::string::npos);
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(support / "dictations.json"); }, 10s));
    expectTheWordsNowhere();

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// Killed while the key is still held over the password field: the spool already says whose
// words they are, so the next start brings them back marked and masked, and not to the clean-up.
TEST_F(DictationIntoAFocusThatMovesToAPasswordField, killedDuringTheHoldTheyComeBackMarked) {
    const auto spoolFolder = support / "dictation-spool";
    {
        BackgroundProcess crashing(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(crashing.waitForError("listening on right Ctrl hold", 60s)) << crashing.error();
        DictationDesktop::Keyboard keyboard;
        bool spooled = false;
        ASSERT_NO_FATAL_FAILURE(dictateWhileTheFocusMoves(crashing, keyboard, [&] {
            // A second of audio on disk, in a file marked as the password field's; killed after
            // five seconds whatever the name says.
            spooled = waitFor([&] { return spooledASecond(spoolFolder, true); }, 5s);
            crashing.signal(SIGKILL);
            crashing.wait(20s);
        }));
        keyboard.release(XK_Control_R);
        const auto left = AudioSpool::leftovers(spoolFolder);
        ASSERT_EQ(left.size(), 1u) << crashing.error();
        EXPECT_TRUE(spooled) << "the spool was not marked while the key was held: " << left[0].filename() << "\n"
                             << crashing.error();
    }

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("recovery: 1 dictation(s) left on disk")) << daemon.error();
    ASSERT_TRUE(daemon.waitForError("recovery: saved to My dictations", 60s)) << daemon.error();
    const RecordingLibrary library{home / "Videos" / "Tovrin"};
    const auto notes = library.all();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].secureField);
    EXPECT_EQ(notes[0].title, "Password field: not pasted");
    const DictationHistory history(support / "dictations.json", support / "dictation-audio",
                                   [] { return HistoryRetention::forever; });
    std::vector<DictationHistory::Entry> entries;
    EXPECT_TRUE(waitFor([&] { return (entries = history.load()).size() == 1; }, 10s));
    if (!entries.empty()) {
        EXPECT_EQ(entries[0].reason, SaveReason::secureField);
    }
    expectTheWordsNowhere();

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

// The recordings folder cannot be written (a file stands where it should be): the note is
// not saved and the pill says so, in the user's language; the history keeps no words, only
// that something was copied.
TEST_F(DictationIntoAFocusThatMovesToAPasswordField, withTheRecordingsFolderUnwritableThePillSaysTheNoteWasNotSaved) {
    struct Language {
        const char* locale;
        const char* notSaved;
        const char* saved;
    };
    const Language languages[] = {
        {"en_US.UTF-8", "Couldn\u2019t save the note", "Saved to My dictations"},
        {"es_ES.UTF-8", "No se pudo guardar la nota", "Guardado en Mis dictados"},
    };
    std::filesystem::create_directories(home / "Videos");
    std::ofstream(home / "Videos" / "Tovrin") << "a file where the recordings folder should be";
    for (const Language& language : languages) {
        SCOPED_TRACE(language.locale);
        environment["LANGUAGE"] = language.locale;
        environment["LANG"] = language.locale;
        std::filesystem::remove(support / "dictations.json");
        window = std::make_unique<DictationDesktop::TestWindow>("text");
        ASSERT_TRUE(window->waitUntilReady());
        BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
        ASSERT_TRUE(daemon.waitForError("listening on ", 60s)) << daemon.error(); // the key's name is the user's language's
        DictationDesktop::Keyboard keyboard;
        ASSERT_NO_FATAL_FAILURE(dictateWhileTheFocusMoves(daemon, keyboard, {}));
        waitFor([] { return false; }, 200ms);
        keyboard.release(XK_Control_R);
        ASSERT_TRUE(daemon.waitForError("voice note: cannot save: ", 30s)) << daemon.error();
        EXPECT_TRUE(waitFor([&] {
            AtspiAccessible* shown = findNameHolding(language.notSaved);
            if (shown) g_object_unref(shown);
            return shown != nullptr;
        }, 5s)) << describeDesktop() << "\n" << daemon.error();
        AtspiAccessible* saved = findNameHolding(language.saved);
        EXPECT_EQ(saved, nullptr) << "the pill says the note was saved";
        if (saved) g_object_unref(saved);
        EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(support / "dictations.json"); }, 10s));
        expectTheWordsNowhere();

        daemon.signal(SIGTERM);
        EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
    }
}

// With nothing in front the focus look waits for applications that may not answer (the
// daemon's own, which cannot answer itself): the microphone does not wait for it, and a
// voice note keeps speech that starts 0.1 s after the press from its first word.
TEST_F(DictationPillThroughTheDaemon, withNothingInFrontAVoiceNoteKeepsTheSpeechFromItsFirstWord) {
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    const ct::Speech words = ct::speak("hello there, these are the first words", folder / "first-words.wav");
    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor", "--dump-wav"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("listening on right Ctrl hold", 60s)) << daemon.error();
    waitFor([] { return false; }, 1s);
    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    waitFor([] { return false; }, 100ms);
    std::atomic<bool> played{false};
    std::thread player([&] {
        devices->play(words.file);
        played = true;
    });
    waitFor([&] { return played.load(); }, 20s);
    player.join();
    waitFor([] { return false; }, 300ms);
    keyboard.release(XK_Control_R);
    ASSERT_TRUE(daemon.waitForError("  kept: saved to My dictations \u00B7 nothing focused", 30s)) << daemon.error();

    const auto dumped = folder / "home" / ".cache" / "tovrin" / "last-capture.wav";
    ASSERT_TRUE(waitFor([&] { return daemon.error().find("  wrote " + dumped.string()) != std::string::npos; }, 5s))
        << daemon.error();
    const ct::Speech kept = ct::readWAV(dumped);
    const double lost = ct::lostAtStart(kept.samples, kept.sampleRate, words);
    EXPECT_LT(lost, 0.1) << "the first " << lost << " s of the speech are lost\n" << daemon.error();

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
