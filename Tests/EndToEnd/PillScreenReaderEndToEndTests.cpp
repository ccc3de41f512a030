// The pills of a recording and of a dictation as a screen reader meets them in the running tray
// application: neither takes the keyboard from the window it was in, and each is a window that
// holds only named parts, what it shows and its buttons, with no nameless drawing among them.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/ScopedWindowManager.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

// Every part on show inside `node`, depth first.
void collectShown(AtspiAccessible* node, std::vector<Heard>& parts) {
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, nullptr);
        if (!child) continue;
        if (hasState(child, ATSPI_STATE_SHOWING)) {
            parts.push_back(heardAs(child));
            collectShown(child, parts);
        }
        g_object_unref(child);
    }
}

// The program's window on show other than the recordings window (the pill's), and what it
// holds; none while there is none.
std::optional<std::pair<Heard, std::vector<Heard>>> pillWindow() {
    AtspiAccessible* window = findOnDesktopWhere([](AtspiAccessible* node) {
        if (atspi_accessible_get_role(node, nullptr) != ATSPI_ROLE_FRAME || !hasState(node, ATSPI_STATE_SHOWING))
            return false;
        AtspiAccessible* application = atspi_accessible_get_application(node, nullptr);
        const bool ours = application && takeText(atspi_accessible_get_name(application, nullptr)) == "Tovrin";
        if (application) g_object_unref(application);
        return ours && takeText(atspi_accessible_get_name(node, nullptr)) != "Recordings";
    });
    if (!window) return std::nullopt;
    std::pair<Heard, std::vector<Heard>> found{heardAs(window), {}};
    collectShown(window, found.second);
    g_object_unref(window);
    return found;
}

std::string listed(const std::vector<Heard>& parts) {
    std::string all;
    for (const auto& part : parts) all += "  " + part.role + " '" + part.name + "'\n";
    return all;
}

// A model whose every decoder step writes " dog", so that the dictation key works at once.
std::vector<std::byte> dogModel() {
    const auto words = whisper::syntheticVocabulary(50256);
    const auto dog = static_cast<whisper::Token>(std::find(words.begin(), words.end(), " dog") - words.begin());
    return whisper::writeModelFile(whisper::test::constantLogitsDescription({{dog, 10.0f}}));
}

class PillScreenReader : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (!std::getenv("TOVRIN_TEST_ATSPI"))
            GTEST_SKIP() << "no accessibility bus to read the pills through: run through scripts/test-env";
        if (const auto why = DictationDesktop::missing(true)) GTEST_SKIP() << *why;
        // A window manager gives the keyboard back to a window when another closes.
        std::filesystem::create_directories(folder / "openbox");
        m_openbox.emplace(folder / "openbox");
        if (const auto& missing = m_openbox->missing()) GTEST_SKIP() << *missing;
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        const auto home = folder / "home";
        InstalledModel::installBytes(dogModel(), *ModelRegistry::find("whisper-base.en"), home / ".local" / "share");
        std::filesystem::create_directories(home / ".config" / "tovrin");
        writeFileAtomically(home / ".config" / "tovrin" / "settings.json",
                            R"({"recording": {"liveTranscription": "off"}, "onboarding": {"completed": true}})");
    }

    // Starts the daemon with its recordings window, the keyboard in its Ask field.
    std::unique_ptr<BackgroundProcess> startInTheAskField() {
        auto daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                          environment, folder.path());
        if (!daemon->waitForError("listening on right Ctrl hold", 60s)) {
            ADD_FAILURE() << daemon->error();
            return nullptr;
        }
        const auto shown = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings"}, environment, 20s);
        EXPECT_EQ(shown.exitCode, 0) << shown.error;
        for (int press = 0; press < 40 && focusedOnDesktop() != inTheAskField; ++press)
            typeKeys("Tab");
        EXPECT_EQ(said(focusedOnDesktop()), said(inTheAskField)) << describeDesktop();
        return daemon;
    }

    // What the pill holds: named parts alone, each heard as what it is (no filler or unknown
    // thing), none of them the keyboard's.
    static void expectNamedPartsAlone(const std::vector<Heard>& parts) {
        EXPECT_FALSE(parts.empty()) << "the pill holds what it shows";
        for (const auto& part : parts) {
            EXPECT_FALSE(part.name.empty()) << "a nameless " << part.role << " in the pill:\n" << listed(parts);
            EXPECT_NE(part.role, "filler") << "'" << part.name << "' in the pill:\n" << listed(parts);
            EXPECT_NE(part.role, "unknown") << "'" << part.name << "' in the pill:\n" << listed(parts);
        }
    }

    static void stop(BackgroundProcess& daemon) {
        daemon.signal(SIGTERM);
        EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
    }

    const Heard inTheAskField{"text", "Ask anything"};
    std::optional<ScopedOpenbox> m_openbox;
};

TEST_F(PillScreenReader, theDictationPillLeavesTheKeyboardInItsFieldAndHoldsNamedPartsAlone) {
    auto daemon = startInTheAskField();
    ASSERT_TRUE(daemon);
    DictationDesktop::Keyboard keyboard;
    keyboard.press(XK_Control_R);
    std::optional<std::pair<Heard, std::vector<Heard>>> pill;
    waitFor([&] { return (pill = pillWindow()).has_value() && !pill->second.empty(); }, 10s);
    const auto keyboardThen = focusedOnDesktop();
    keyboard.release(XK_Control_R);
    ASSERT_TRUE(pill) << "no dictation pill while the key is held\n" << describeDesktop() << daemon->error();
    EXPECT_FALSE(pill->first.name.empty()) << "the pill's window is named";
    EXPECT_EQ(said(keyboardThen), said(inTheAskField)) << "the keyboard stays in the field it was in";
    expectNamedPartsAlone(pill->second);
    stop(*daemon);
}

TEST_F(PillScreenReader, theRecordingPillHoldsWhatIsRecordedAndItsStopButtonAlone) {
    auto daemon = startInTheAskField();
    ASSERT_TRUE(daemon);
    // A link asks before it records; Return starts the recording.
    ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://record/start"}, environment, 20s);
    ASSERT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Start Recording") != nullptr; }, 10s))
        << describeDesktop();
    typeKeys("Return");
    std::optional<std::pair<Heard, std::vector<Heard>>> pill;
    ASSERT_TRUE(waitFor([&] { return (pill = pillWindow()).has_value() && pill->first.name == "Recording in progress"; },
                        15s))
        << "no recording pill\n" << describeDesktop() << daemon->error();
    std::this_thread::sleep_for(500ms);
    pill = pillWindow();
    ASSERT_TRUE(pill);
    expectNamedPartsAlone(pill->second);
    EXPECT_TRUE(std::any_of(pill->second.begin(), pill->second.end(),
                            [](const Heard& part) { return part == Heard{"push button", "Stop recording"}; }))
        << listed(pill->second);
    EXPECT_EQ(said(focusedOnDesktop()), said(inTheAskField)) << "the pill takes no keyboard: it goes back where it was";
    stop(*daemon);
}

} // namespace
} // namespace tovrin
