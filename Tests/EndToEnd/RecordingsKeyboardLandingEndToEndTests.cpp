// Where the keyboard is after an action in the recordings window, done with the keys alone
// (XTest) and read back from the accessibility bus as a screen reader hears it: a search
// started from a recording that was opened by Return keeps what is typed, and after each
// action of the table the keyboard is where the person was going.
#include <gtest/gtest.h>

#include <atspi/atspi.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "EndToEnd/TestDictations.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "EndToEnd/X11Windows.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/S3rverProcess.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

class RecordingsKeyboardLandingEndToEnd : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("TOVRIN_TEST_ATSPI"))
            GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
        if (const auto why = DictationDesktop::missing(true)) GTEST_SKIP() << *why;
        // The window is shown, hidden and shown again as a window manager does it.
        m_openbox.emplace(folder.path());
        if (const auto& missing = m_openbox->missing()) GTEST_SKIP() << *missing;
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        environment["TOVRIN_DESIGN_HOOKS"] = "1"; // the window opens without an account
    }

    void TearDown() override {
        if (m_daemon) {
            m_daemon->signal(SIGTERM);
            EXPECT_EQ(m_daemon->wait(20s), 0) << m_daemon->error();
        }
        m_daemon.reset();
    }

    RecordingLibrary library() const { return {folder / "home" / "Videos" / "Tovrin"}; }

    void add(const std::string& id, RecordingInfo::Kind kind, const std::string& title, std::chrono::hours ago,
             const std::string& transcript = "") {
        RecordingInfo info;
        info.id = id;
        info.kind = kind;
        info.title = title;
        info.createdAt = std::chrono::system_clock::now() - ago;
        info.duration = 65;
        info.hasMicrophone = true;
        if (!transcript.empty()) info.transcript = RecordingInfo::Stage::done;
        std::filesystem::create_directories(library().root / id);
        library().save(info);
        if (!transcript.empty()) std::ofstream(library().file(id, "transcript.md")) << transcript;
    }

    // Four recordings on the home, newest first.
    void addRecordings() {
        add("2025-01-04 10.00.00", RecordingInfo::Kind::screen, "Weekly sync", 1h);
        add("2025-01-03 10.00.00", RecordingInfo::Kind::screen, "Budget call", 26h);
        add("2025-01-02 10.00.00", RecordingInfo::Kind::screen, "Hiring plan", 50h);
        add("2025-01-01 10.00.00", RecordingInfo::Kind::screen, "Office move", 74h);
    }

    void start() {
        m_daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                       environment, folder.path());
        ASSERT_TRUE(m_daemon->waitForError("· ^C to quit")) << m_daemon->error();
        showWindow();
        ASSERT_TRUE(waitFor([] { return focusedOnDesktop().has_value(); }, 15s))
            << "the window takes the keyboard\n" << m_daemon->error();
    }

    void showWindow() {
        const auto sent = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s);
        ASSERT_EQ(sent.exitCode, 0) << sent.error;
    }

    void key(const std::string& keys) const { typeKeys(keys, environment); }

    static bool at(const std::string& role, const std::string& name) {
        const auto stop = focusedOnDesktop();
        return stop && stop->role == role && stop->name == name;
    }
    static bool at(const std::function<bool(const Heard&)>& wanted) {
        const auto stop = focusedOnDesktop();
        return stop && wanted(*stop);
    }
    static std::string where() { return said(focusedOnDesktop()); }

    // In the alert that asks before a recording goes to the Trash, which opens on Cancel: Tab to
    // "Move to Trash" and press it, then wait for `title` to leave the list.
    void confirmMoveToTrash(const std::string& title) const {
        ASSERT_TRUE(waitFor([] { return at("push button", localized("Cancel")); }, 10s)) << where();
        ASSERT_TRUE(pressUntil("Tab", "push button", localized("Move to Trash"))) << where();
        key("space");
        ASSERT_TRUE(waitFor([&title] { return !listed(title); }, 15s)) << "the recording goes to the Trash";
    }

    // Presses `keys` until the keyboard is on that control; false after 60 presses.
    bool pressUntil(const std::string& keys, const std::function<bool(const Heard&)>& wanted) const {
        for (int press = 0; press < 60; ++press) {
            if (at(wanted)) return true;
            key(keys);
        }
        return at(wanted);
    }
    bool pressUntil(const std::string& keys, const std::string& role, const std::string& name) const {
        return pressUntil(keys, [&](const Heard& stop) { return stop.role == role && stop.name == name; });
    }

    // The keyboard on the home's row `name`: Tab into the list, then the arrows.
    void onHomeRow(const std::string& name) const {
        ASSERT_TRUE(pressUntil("Tab", [](const Heard& stop) {
            return stop.role == "list item" && (stop.name == "Weekly sync" || stop.name == "Budget call" ||
                                                stop.name == "Hiring plan" || stop.name == "Office move" ||
                                                stop.name == "Morning standup");
        }))
            << "the list by Tab: " << where();
        ASSERT_TRUE(pressUntil("Up", "list item", "Weekly sync")) << where();
        ASSERT_TRUE(pressUntil("Down", "list item", name)) << where();
    }

    // The text of the search field the keyboard is in.
    static std::string searchText() {
        AtspiAccessible* field = findOnDesktopWhere([](AtspiAccessible* node) {
            return hasState(node, ATSPI_STATE_FOCUSED) && atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_TEXT;
        });
        if (!field) return "(no field has the keyboard)";
        std::string text = takeText(atspi_text_get_text(ATSPI_TEXT(field), 0, -1, nullptr));
        g_object_unref(field);
        return text;
    }

    // Whether any object on the desktop has a name holding `part`.
    static bool shows(const std::string& part) {
        AtspiAccessible* found = findNameHolding(part);
        if (found) g_object_unref(found);
        return found != nullptr;
    }

    static bool listed(const std::string& row) {
        AtspiAccessible* found = findOnDesktop(ATSPI_ROLE_LIST_ITEM, row);
        if (found) g_object_unref(found);
        return found != nullptr;
    }

    std::optional<ScopedOpenbox> m_openbox;
    std::unique_ptr<BackgroundProcess> m_daemon;
};

// The names as the window says them in the test's interface language.
std::string text(const char* english) { return localized(english); }

bool inTheSearchField(const Heard& stop) { return stop.role == "text" && stop.name == text("Search"); }

// A recording opened from its row by Return has the keyboard on its Back; Ctrl+F there, or the
// sidebar's Search pressed with Return or Space, opens the home's search with the keyboard in
// the field, and a word typed at once finds its recording.
TEST_F(RecordingsKeyboardLandingEndToEnd, aSearchFromARecordingOpenedByReturnKeepsWhatIsTyped) {
    addRecordings();
    ASSERT_NO_FATAL_FAILURE(start());
    const struct {
        const char* name;
        std::function<void()> search;
    } roads[] = {
        {"Ctrl+F", [this] { key("ctrl+f"); }},
        {"the sidebar's Search with Return",
         [this] {
             ASSERT_TRUE(pressUntil("Tab", "push button", "Search")) << where();
             key("Return");
         }},
        {"the sidebar's Search with Space",
         [this] {
             ASSERT_TRUE(pressUntil("Tab", "push button", "Search")) << where();
             key("space");
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_NO_FATAL_FAILURE(onHomeRow("Budget call"));
        key("Return");
        ASSERT_TRUE(waitFor([] { return at("push button", "Back to Home"); }, 10s))
            << "Return opens the recording with the keyboard on Back, not on " << where();
        ASSERT_NO_FATAL_FAILURE(road.search());
        ASSERT_TRUE(waitFor([] { return at(inTheSearchField); }, 10s)) << "the search field opens on " << where();
        for (const char* letter : {"h", "i", "r", "i", "n", "g"}) key(letter);
        EXPECT_TRUE(at(inTheSearchField)) << "the keyboard stays in the field, not on " << where();
        EXPECT_EQ(searchText(), "hiring");
        EXPECT_TRUE(waitFor([] { return !listed("Weekly sync") && listed("Hiring plan"); }, 10s))
            << "the word finds its recording\n" << describeDesktop();
        // Closed again for the next road: the first Escape empties the field, the second closes it.
        key("Escape");
        key("Escape");
        ASSERT_TRUE(waitFor([] { return listed("Weekly sync"); }, 10s)) << describeDesktop();
    }
}

// The same in the team's lists: a teammate's recording opened by Return from Team or from
// Shared with me, then Ctrl+F, and the word typed finds its recording in that list.
TEST_F(RecordingsKeyboardLandingEndToEnd, aSearchFromATeamRecordingOpenedByReturnKeepsWhatIsTyped) {
    if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
        GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
    S3rverProcess server(TOVRIN_SOURCE_DIR, folder / "s3rver");
    ASSERT_TRUE(server.running()) << server.log();
    TemporaryFolder teammateFolder;
    ASSERT_NO_FATAL_FAILURE(joinTeamWhereATeammateShared(server, teammateFolder, environment));
    ASSERT_NO_FATAL_FAILURE(start());

    for (const std::string place : {"Team", "Shared with me"}) {
        SCOPED_TRACE(place);
        ASSERT_TRUE(pressUntil("Tab", [](const Heard& stop) {
            return stop.role == "list item" && (stop.name == "Home" || stop.name == "Team" || stop.name == "Shared with me");
        })) << where();
        ASSERT_TRUE(pressUntil("Up", "list item", "Home")) << where();
        ASSERT_TRUE(pressUntil("Down", "list item", place)) << where();
        key("Return");
        ASSERT_TRUE(pressUntil("Tab", "list item", "Pricing questions")) << "the list by Tab: " << where();
        key("Down");
        ASSERT_TRUE(at("list item", "Roadmap review")) << where();
        key("Return");
        ASSERT_TRUE(waitFor([] { return at("push button", "Back to Home"); }, 10s)) << where();
        key("ctrl+f");
        ASSERT_TRUE(waitFor([] { return at(inTheSearchField); }, 10s)) << "the search field opens on " << where();
        for (const char* letter : {"p", "r", "i", "c"}) key(letter);
        EXPECT_TRUE(at(inTheSearchField)) << "the keyboard stays in the field, not on " << where();
        EXPECT_EQ(searchText(), "pric");
        EXPECT_TRUE(waitFor([] { return !listed("Roadmap review") && listed("Pricing questions"); }, 10s))
            << "the word finds its recording\n" << describeDesktop();
        key("Escape");
        key("Escape");
        ASSERT_TRUE(waitFor([] { return listed("Roadmap review"); }, 10s)) << describeDesktop();
    }
}

// The walk below in each language of the interface, the names heard in it.
class RecordingsKeyboardLandingInEachLanguage : public RecordingsKeyboardLandingEndToEnd,
                                                public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        RecordingsKeyboardLandingEndToEnd::SetUp();
        environment["LANGUAGE"] = GetParam();
        environment["LANG"] = GetParam();
        useInterfaceLanguage(std::string(GetParam()).substr(0, 2));
    }
    void TearDown() override {
        RecordingsKeyboardLandingEndToEnd::TearDown();
        useInterfaceLanguage("en");
    }
};

// Each action by keyboard, and where the keyboard is after it, as a screen reader names it.
TEST_P(RecordingsKeyboardLandingInEachLanguage, afterEachActionTheKeyboardIsWhereThePersonWasGoing) {
    addRecordings();
    add("2024-12-31 10.00.00", RecordingInfo::Kind::voiceNote, "Buy milk on the way home", 98h,
        "# Transcript\n\nBuy milk on the way home\n");
    ASSERT_NO_FATAL_FAILURE(saveTestDictations(folder, {dictationPastedIntoMail()}));
    ASSERT_NO_FATAL_FAILURE(start());

    const auto heardAsRow = [](const std::string& start, const std::string& words) {
        return [start, words](const Heard& stop) {
            return stop.role == "list item" && stop.name.rfind(start, 0) == 0 && stop.name.find(words) != std::string::npos;
        };
    };
    const auto named = [](const std::string& role, const std::string& name) {
        return [role, name](const Heard& stop) { return stop.role == role && stop.name == name; };
    };
    const struct {
        const char* action;
        std::function<void()> act;
        std::function<bool(const Heard&)> landing;
        const char* belongs;
    } steps[] = {
        {"Escape in the search field",
         [this] {
             key("ctrl+f");
             ASSERT_TRUE(waitFor([] { return at(inTheSearchField); }, 10s)) << where();
             for (const char* letter : {"b", "u", "d"}) key(letter);
             ASSERT_TRUE(waitFor([] { return !listed("Weekly sync"); }, 10s));
             key("Escape");
         },
         [](const Heard& stop) { return inTheSearchField(stop) && searchText().empty() && listed("Weekly sync"); },
         "the search field, emptied"},
        {"a second Escape in the emptied field", [this] { key("Escape"); }, named("push button", text("Search")),
         "the sidebar's Search, which opens it again"},
        {"Return on the sidebar's Search", [this] { key("Return"); }, inTheSearchField, "the search field"},
        {"Escape in the empty field", [this] { key("Escape"); }, named("push button", text("Search")), "the sidebar's Search"},
        {"the recordings window closed and shown again, with a new recording",
         [this] {
             ASSERT_NO_FATAL_FAILURE(onHomeRow("Hiring plan"));
             const unsigned long window = mappedWindowTitled(text("Recordings"));
             ASSERT_NE(window, 0u) << ::testing::PrintToString(mappedWindowTitles());
             xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
             ASSERT_FALSE(xcb_connection_has_error(connection));
             closeByWindowManager(connection, static_cast<xcb_window_t>(window));
             xcb_disconnect(connection);
             ASSERT_TRUE(waitForWindowTitled(text("Recordings"), false, 10s));
             // A recording finished while the window was away: the list comes back with it.
             add("2025-01-05 10.00.00", RecordingInfo::Kind::screen, "Morning standup", 0h);
             ASSERT_NO_FATAL_FAILURE(showWindow());
             ASSERT_TRUE(waitForWindowTitled(text("Recordings"), true, 10s));
         },
         named("list item", "Hiring plan"), "the row it was on"},
        {"Move to Trash on a recording opened from the list",
         [this] {
             ASSERT_NO_FATAL_FAILURE(onHomeRow("Budget call"));
             key("Return");
             ASSERT_TRUE(waitFor([] { return at("push button", text("Back to Home")); }, 10s)) << where();
             ASSERT_TRUE(pressUntil("Tab", "push button", text("More"))) << where();
             key("space");
             key("Up"); // the menu's last item
             key("Return");
             ASSERT_NO_FATAL_FAILURE(confirmMoveToTrash("Budget call"));
         },
         named("list item", "Hiring plan"), "the neighbouring row of the list"},
        {"Move to Trash from a row's menu",
         [this] {
             ASSERT_NO_FATAL_FAILURE(onHomeRow("Office move"));
             key("Menu");
             key("Up"); // the menu's last item
             key("Return");
             ASSERT_NO_FATAL_FAILURE(confirmMoveToTrash("Office move"));
         },
         named("list item", "Buy milk on the way home"), "the row after it"},
        {"Back from a voice note opened from My dictations",
         [this, heardAsRow] {
             ASSERT_TRUE(pressUntil("Tab", [](const Heard& stop) {
                 return stop.role == "list item" && (stop.name == text("Home") || stop.name == text("My dictations"));
             })) << where();
             ASSERT_TRUE(pressUntil("Down", "list item", text("My dictations"))) << where();
             key("Return");
             ASSERT_TRUE(pressUntil("Tab", heardAsRow(localizedFormat("Dictation of %@", {""}), "Remind Ana about the venue")))
                 << "a dictation's row says it is one: " << where();
             ASSERT_TRUE(pressUntil("Down", heardAsRow(localizedFormat("Voice note of %@", {""}), "Buy milk on the way home")))
                 << "a voice note's row says it is one: " << where();
             key("Return");
             ASSERT_TRUE(waitFor([] { return at("push button", text("Back to Home")); }, 10s)) << where();
             key("ctrl+bracketleft");
         },
         heardAsRow(localizedFormat("Voice note of %@", {""}), "Buy milk on the way home"), "its row"},
        {"Move to Trash on a voice note opened from My dictations",
         [this] {
             key("Return");
             ASSERT_TRUE(waitFor([] { return at("push button", text("Back to Home")); }, 10s)) << where();
             ASSERT_TRUE(pressUntil("Tab", "push button", text("More"))) << where();
             key("space");
             key("Up"); // the menu's last item
             key("Return");
             ASSERT_TRUE(waitFor([] { return at("push button", text("Cancel")); }, 10s)) << where();
             ASSERT_TRUE(pressUntil("Tab", "push button", text("Move to Trash"))) << where();
             key("space");
             ASSERT_TRUE(waitFor([] { return !shows("Buy milk on the way home"); }, 15s))
                 << "the voice note goes to the Trash\n" << describeDesktop();
         },
         heardAsRow(localizedFormat("Dictation of %@", {""}), "Remind Ana about the venue"), "the row left in the list"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        ASSERT_NO_FATAL_FAILURE(step.act());
        EXPECT_TRUE(waitFor([&] { return at(step.landing); }, 10s))
            << step.action << ": the keyboard belongs on " << step.belongs << ", not on " << where() << "\n"
            << m_daemon->error();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, RecordingsKeyboardLandingInEachLanguage, ::testing::Values("en_US.UTF-8", "es_ES.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& language) {
                             return std::string(language.param).substr(0, 2) == "es" ? "Spanish" : "English";
                         });

} // namespace
} // namespace tovrin
