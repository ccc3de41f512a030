// What a screen reader is told as the keyboard moves through the recordings window, listening
// to the focus events as Orca does, on a screen and a window manager of the test's own with the
// keys sent through XTest: Back to the home's list or the Team list is heard only on the row
// that was opened, with nothing of the list around it or of one made again; a Tab round the
// opened page is heard only on each control reached, never on a scroll area's inner view beside
// its named panel; and the entries of the More menus are told one by one as the arrows move.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/OpenedRecordingFixture.hpp"
#include "EndToEnd/PrivateDisplay.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "Support/S3rverProcess.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

using Announced = std::vector<FocusAnnouncements::Announcement>;

bool tellsFocus(const FocusAnnouncements::Announcement& each) {
    return each.event == "focus:" || each.event == "object:state-changed:focused";
}

class ScreenReaderFocusEndToEnd : public OpenedRecordingOnItsOwnScreenTest {
protected:
    void TearDown() override {
        if (m_daemon) stop(*m_daemon);
        m_daemon.reset();
    }

    // Recordings on the home, newest first, each with its video made by ffmpeg and notes that
    // hold a task, so that the page shows its player and its side column.
    void addRecordings(const std::vector<std::string>& titles) {
        auto ago = 1h;
        for (std::size_t index = 0; index < titles.size(); ++index) {
            RecordingInfo info;
            info.id = "2025-01-0" + std::to_string(titles.size() - index) + " 10.00.00";
            info.title = titles[index];
            info.duration = 20;
            info.width = 320;
            info.height = 180;
            info.videoFile = "talk.mp4";
            info.summary = RecordingInfo::Stage::done;
            info.transcript = RecordingInfo::Stage::done;
            info.createdAt = std::chrono::system_clock::now() - ago;
            const auto recording = library().root / info.id;
            std::filesystem::create_directories(recording);
            library().save(info);
            std::ofstream(recording / "summary.md") << "We went through the plan.\n\n## Tasks\n\n- [0:04] Write it down (Ana)\n";
            std::ofstream(recording / "transcript.md") << "**[0:04]** **Ana:** Let us write it down.\n";
            const auto made =
                ChildProcess::run("/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                                      "testsrc=size=320x180:rate=30:duration=20", "-c:v", "libx264",
                                                      "-pix_fmt", "yuv420p", (recording / info.videoFile).string()});
            ASSERT_EQ(made.exitCode, 0) << made.error;
            ago += 24h;
        }
    }

    void startDaemon(const std::string& link) {
        m_daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                       environment, folder.path());
        ASSERT_TRUE(m_daemon->waitForError("· ^C to quit")) << m_daemon->error();
        const auto sent = ChildProcess::run(TOVRIN_EXECUTABLE, {link}, environment, 20s);
        ASSERT_EQ(sent.exitCode, 0) << sent.error;
        ASSERT_TRUE(waitFor([] { return !everyFocused().empty(); }, 15s)) << "the window takes the keyboard\n"
                                                                          << m_daemon->error();
    }

    static bool at(const std::function<bool(const Heard&)>& wanted) {
        const auto here = everyFocused();
        return here.size() == 1 && wanted(here.front());
    }
    static bool at(const std::string& role, const std::string& name) {
        return at([&](const Heard& stop) { return stop.role == role && stop.name == name; });
    }
    static std::string where() { return saidEach(everyFocused()); }

    void key(const std::string& keys) const { typeKeys(keys, environment); }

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

    // The sidebar is one stop, named by its current place: it goes to `place`.
    void toPlace(const std::string& place) const {
        ASSERT_TRUE(pressUntil("Tab", [](const Heard& stop) {
            return stop.role == "list item" && (stop.name == "Home" || stop.name == "Team" || stop.name == "Shared with me");
        })) << where();
        ASSERT_TRUE(pressUntil("Up", "list item", "Home")) << where();
        ASSERT_TRUE(pressUntil("Down", "list item", place)) << where();
        key("Return");
    }

    // The focus events heard since the last look, each of which names what holds the keyboard
    // now, that one control alone; `what` says when.
    void heardOnlyTheLanding(const std::string& what, const Heard& landing) {
        // Until the landing itself is heard (the bus is slow under load), then what follows it.
        Announced announced;
        const auto toldLanding = [&] {
            return std::any_of(announced.begin(), announced.end(),
                               [&](const auto& each) { return tellsFocus(each) && each.heard == landing; });
        };
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        do {
            const Announced more = m_heard.take();
            announced.insert(announced.end(), more.begin(), more.end());
        } while (!toldLanding() && std::chrono::steady_clock::now() < deadline);
        const Announced after = m_heard.take();
        announced.insert(announced.end(), after.begin(), after.end());
        const auto here = everyFocused();
        ASSERT_EQ(here.size(), 1u) << what << ": the keyboard is on\n" << saidEach(here);
        EXPECT_EQ(here.front(), landing) << what;
        bool told = false;
        for (const auto& each : announced) {
            if (!tellsFocus(each)) continue;
            told = told || each.heard == landing;
            EXPECT_EQ(each.heard, landing) << what << ": the reader was told\n" << saidEach(announced);
        }
        EXPECT_TRUE(told) << what << ": the reader is told where the keyboard went\n" << saidEach(announced);
    }

    void openAndGoBack(const std::vector<std::string>& rows);

    std::unique_ptr<BackgroundProcess> m_daemon;
    FocusAnnouncements m_heard;
};

// Each of `rows` (the list's, in order, the keyboard on the first) opened by Return and left
// with Back: the open is heard only on Back to Home, and Back only on the row that was opened.
void ScreenReaderFocusEndToEnd::openAndGoBack(const std::vector<std::string>& rows) {
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const std::string& row = rows[index];
        SCOPED_TRACE(row);
        if (index > 0) {
            ASSERT_TRUE(pressUntil("Down", "list item", row)) << where();
        }
        m_heard.take();
        key("Return");
        ASSERT_TRUE(waitFor([] { return at("push button", "Back to Home"); }, 10s)) << where();
        ASSERT_NO_FATAL_FAILURE(heardOnlyTheLanding("open", {"push button", "Back to Home"}));
        // Round the page by Tab, the first time: each press is heard on the control it reaches
        // alone (the title field, the scrolling panels), never on a scroll area's inner view.
        for (int press = 1; index == 0 && press <= 80; ++press) {
            key("Tab");
            const auto here = everyFocused();
            ASSERT_EQ(here.size(), 1u) << "Tab " << press << ": the keyboard is on\n" << saidEach(here);
            ASSERT_NO_FATAL_FAILURE(heardOnlyTheLanding("Tab " + std::to_string(press), here.front()));
            if (here.front() == Heard{"push button", "Back to Home"}) break;
        }
        key("ctrl+bracketleft");
        ASSERT_TRUE(waitFor([&] { return at("list item", row); }, 10s)) << "Back lands on the row: " << where();
        ASSERT_NO_FATAL_FAILURE(heardOnlyTheLanding("Back", {"list item", row}));
    }
}

// A recording opened from the home's list by Return and left with Back: the reader hears the
// row it was on again, and nothing of the list around it, the list itself included.
TEST_F(ScreenReaderFocusEndToEnd, backToTheHomeIsHeardOnlyOnTheRowThatWasOpened) {
    ASSERT_NO_FATAL_FAILURE(addRecordings({"Weekly sync", "Budget call", "Hiring plan"}));
    ASSERT_NO_FATAL_FAILURE(startDaemon("tovrin://recordings"));
    ASSERT_TRUE(pressUntil("Tab", [](const Heard& stop) {
        return stop.role == "list item" && (stop.name == "Weekly sync" || stop.name == "Budget call" || stop.name == "Hiring plan");
    })) << "the list by Tab: " << where();
    ASSERT_TRUE(pressUntil("Up", "list item", "Weekly sync")) << where();
    openAndGoBack({"Weekly sync", "Budget call", "Hiring plan"});
}

// The same from the Team list, whose recordings are fetched again behind it as it shows:
// nothing is heard of a list made again (its rows already gone), of the control after it that
// the keyboard would pass through on the way (the Ask field), nor of the list itself.
TEST_F(ScreenReaderFocusEndToEnd, backToTheTeamListIsHeardOnlyOnTheRowThatWasOpened) {
    if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
        GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
    S3rverProcess server(TOVRIN_SOURCE_DIR, folder / "s3rver");
    ASSERT_TRUE(server.running()) << server.log();
    TemporaryFolder teammateFolder;
    const auto teammate = ChildProcess::homeIn(teammateFolder.path());
    ASSERT_EQ(setUpTestTeam(server, teammate, "Ben Ode").exitCode, 0);
    RecordingLibrary theirs{teammateFolder / "home" / "Videos" / "Tovrin"};
    ASSERT_NO_FATAL_FAILURE(shareTestRecordings(teammate, theirs, {{"Pricing questions", 2h}, {"Roadmap review", 3h}}));
    ASSERT_EQ(setUpTestTeam(server, environment, "Ann Lee").exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(startDaemon("tovrin://recordings"));
    ASSERT_NO_FATAL_FAILURE(toPlace("Team"));
    ASSERT_TRUE(pressUntil("Tab", "list item", "Pricing questions")) << "the list by Tab: " << where();
    openAndGoBack({"Pricing questions", "Roadmap review"});
}

// The More menus, opened and walked with the arrows as a person using a screen reader does:
// the page's own, beside its title, a row's of the home's list (the menu key) and the Send menu
// of a task in the home's task list. Each arrow is heard on the entry it makes current, and on
// nothing else.
TEST_F(ScreenReaderFocusEndToEnd, theMoreMenusAreHeardEntryByEntryAsTheArrowsMove) {
    ASSERT_NO_FATAL_FAILURE(addRecordings({"Weekly sync", "Budget call"}));
    ASSERT_NO_FATAL_FAILURE(startDaemon("tovrin://recordings"));
    ASSERT_TRUE(pressUntil("Tab", [](const Heard& stop) {
        return stop.role == "list item" && (stop.name == "Weekly sync" || stop.name == "Budget call");
    })) << "the list by Tab: " << where();
    ASSERT_TRUE(pressUntil("Up", "list item", "Weekly sync")) << where();
    const struct {
        const char* menu;
        std::function<void()> open;
    } menus[] = {
        {"a row's menu", [this] { key("Menu"); }},
        {"a task row's Send menu",
         [this] {
             ASSERT_TRUE(pressUntil("Tab", [](const Heard& stop) {
                 return stop.role == "push button" && stop.name.starts_with("Send this task");
             })) << where();
             key("space");
         }},
        {"the page's More",
         [this] {
             ASSERT_TRUE(pressUntil("Tab", "list item", "Weekly sync")) << where();
             key("Return");
             ASSERT_TRUE(waitFor([] { return at("push button", "Back to Home"); }, 10s)) << where();
             ASSERT_TRUE(pressUntil("Tab", "push button", "More")) << where();
             key("space");
         }},
    };
    const auto isEntry = [](const Heard& stop) { return stop.role == "menu item"; };
    for (const auto& menu : menus) {
        SCOPED_TRACE(menu.menu);
        ASSERT_NO_FATAL_FAILURE(menu.open());
        ASSERT_TRUE(waitFor([] { return !everyFocused().empty() && everyFocused().front().role.find("menu") != std::string::npos; }, 10s))
            << "the menu takes the keyboard: " << where();
        std::vector<std::string> walked;
        for (const char* arrow : {"Down", "Down", "Down", "Up"}) {
            m_heard.take();
            key(arrow);
            ASSERT_TRUE(waitFor([&] { return at(isEntry); }, 5s)) << arrow << ": " << where();
            const Heard entry = everyFocused().front();
            walked.push_back(entry.name);
            ASSERT_NO_FATAL_FAILURE(heardOnlyTheLanding(arrow, entry));
        }
        EXPECT_NE(walked[0], walked[1]) << "Down moves on";
        EXPECT_EQ(walked[3], walked[1]) << "Up comes back";
        key("Escape");
        ASSERT_TRUE(waitFor([] { return !everyFocused().empty() && everyFocused().front().role.find("menu") == std::string::npos; }, 10s))
            << where();
    }
}

} // namespace
} // namespace tovrin
