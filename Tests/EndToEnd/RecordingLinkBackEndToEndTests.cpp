// A recording opened by a link (a notification's Open, a chip, another program) while the
// keyboard is in the recordings window, then left with Ctrl+[ from its page: the keyboard
// comes back with the person, to the row of the recording left, or to what the place shows
// in its stead; never nowhere. Read from the accessibility bus as a screen reader hears it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

class RecordingLinkBackEndToEnd : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("TOVRIN_TEST_ATSPI"))
            GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
        if (const auto why = DictationDesktop::missing(true)) GTEST_SKIP() << *why;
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

    void add(const std::string& id, const std::string& title, std::chrono::hours ago) {
        const RecordingLibrary library{folder / "home" / "Videos" / "Tovrin"};
        RecordingInfo info;
        info.id = id;
        info.title = title;
        info.createdAt = std::chrono::system_clock::now() - ago;
        info.duration = 65;
        info.hasMicrophone = true;
        std::filesystem::create_directories(library.root / id);
        library.save(info);
    }

    void start() {
        m_daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                       environment, folder.path());
        ASSERT_TRUE(m_daemon->waitForError("· ^C to quit")) << m_daemon->error();
        ASSERT_NO_FATAL_FAILURE(send("tovrin://recordings"));
        ASSERT_TRUE(waitFor([] { return focusedOnDesktop().has_value(); }, 15s))
            << "the window takes the keyboard\n" << m_daemon->error();
    }

    void send(const std::string& link) const {
        const auto sent = ChildProcess::run(TOVRIN_EXECUTABLE, {link}, environment, 20s);
        ASSERT_EQ(sent.exitCode, 0) << link << ": " << sent.error;
    }

    void key(const std::string& keys) const { typeKeys(keys, environment); }

    static bool at(const std::function<bool(const Heard&)>& wanted) {
        const auto stop = focusedOnDesktop();
        return stop && wanted(*stop);
    }
    static bool at(const std::string& role, const std::string& name) {
        return at([&](const Heard& stop) { return stop.role == role && stop.name == name; });
    }

    // Presses `keys` until the keyboard is on what `wanted` accepts; false after 60 presses.
    bool pressUntil(const std::string& keys, const std::function<bool(const Heard&)>& wanted) const {
        for (int press = 0; press < 60; ++press) {
            if (at(wanted)) return true;
            key(keys);
        }
        return at(wanted);
    }

    // The sidebar's place `name`, chosen by the keyboard.
    void goTo(const std::string& name) const {
        ASSERT_TRUE(pressUntil("Tab", [](const Heard& stop) {
            return stop.role == "list item" && (stop.name == "Home" || stop.name == "My recordings" ||
                                                stop.name == "Ask" || stop.name == "My dictations" ||
                                                stop.name == "Team" || stop.name == "Shared with me");
        })) << "the sidebar by Tab: " << said(focusedOnDesktop());
        ASSERT_TRUE(pressUntil("Up", [](const Heard& stop) { return stop.name == "Home"; }))
            << said(focusedOnDesktop());
        ASSERT_TRUE(pressUntil("Down", [&](const Heard& stop) { return stop.role == "list item" && stop.name == name; }))
            << said(focusedOnDesktop());
        key("Return");
    }

    std::optional<ScopedOpenbox> m_openbox;
    std::unique_ptr<BackgroundProcess> m_daemon;
};

// From each place of the sidebar: the link opens the recording with the keyboard on its Back,
// and Ctrl+[ there gives the keyboard to what the place offers for it.
TEST_F(RecordingLinkBackEndToEnd, backFromARecordingOpenedByALinkLeavesTheKeyboardOnThePlace) {
    add("2025-01-04 10.00.00", "Weekly sync", 1h);
    add("2025-01-03 10.00.00", "Budget call", 26h);
    add("2025-01-02 10.00.00", "Hiring plan", 50h);
    const auto support = folder / "home" / ".local" / "share" / "tovrin";
    std::filesystem::create_directories(support);
    DictationHistory history(support / "dictations.json", support / "dictation-audio",
                             [] { return HistoryRetention::forever; });
    DictationHistory::Entry mail;
    mail.id = "d1";
    mail.date = std::chrono::system_clock::now() - 30min;
    mail.text = "Remind Ana about the venue";
    mail.app = "Mail";
    mail.kept = FinishedDictation::Kept::pasted;
    ASSERT_TRUE(history.save({mail}));
    ASSERT_NO_FATAL_FAILURE(start());

    const auto named = [](const std::string& role, const std::string& name) {
        return [role, name](const Heard& stop) { return stop.role == role && stop.name == name; };
    };
    const struct {
        const char* place;
        std::function<bool(const Heard&)> landing;
        const char* belongs;
    } cases[] = {
        {"Home", named("list item", "Budget call"), "the recording's row in the home's list"},
        {"My recordings", named("list item", "Budget call"), "the recording's row in the place's list"},
        {"Ask", named("text", "Ask anything"), "the Ask page's question field"},
        {"My dictations",
         [](const Heard& stop) {
             return stop.role == "list item" && stop.name.find("Remind Ana about the venue") != std::string::npos;
         },
         "the list of My dictations, which does not list the recording"},
        // No team storage here: the page offers its connection.
        {"Team", named("push button", "Connect Team Storage…"), "the place's first control"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        ASSERT_NO_FATAL_FAILURE(goTo(c.place));
        ASSERT_NO_FATAL_FAILURE(send("tovrin://recordings/open?id=2025-01-03%2010.00.00"));
        ASSERT_TRUE(waitFor([] { return at("push button", "Back to Home"); }, 10s))
            << "the recording opens with the keyboard on its Back, not on " << said(focusedOnDesktop());
        key("ctrl+bracketleft");
        EXPECT_TRUE(waitFor([&] { return at(c.landing); }, 10s))
            << "Back belongs on " << c.belongs << ", not on " << said(focusedOnDesktop()) << "\n"
            << m_daemon->error();
    }
}

} // namespace
} // namespace tovrin
