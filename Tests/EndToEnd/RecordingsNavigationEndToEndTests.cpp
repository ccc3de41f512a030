// Moving through the recordings window of the running tray application as a screen reader user
// does: a home row opens the recording, the back button comes home, the sidebar's Ask opens the
// Ask page. Each place is also written as a picture beside the build, at the window's narrow and
// wide sizes, for a person to look at.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

const std::string weeklyNotes = "# Weekly sync\n\n"
                                "## Summary\n\nThe release moves to Friday after the last crash is fixed.\n\n"
                                "## Action items\n\n- Fix the crash on start <!-- owner: Ana -->\n- Write the release notes\n";
const std::string weeklyTranscript = "# Transcript\n\n**[0:00]** **Ana:** The release moves to Friday.\n\n"
                                     "**[0:12]** **Ben:** Then the crash on start comes first.\n";

class RecordingsNavigationEndToEnd : public TrayDaemonTest {
protected:
    RecordingLibrary library() const { return {folder / "home" / "Videos" / "Tovrin"}; }

    void add(const std::string& id, RecordingInfo::Kind kind, const std::string& title, std::chrono::hours ago,
             const std::string& notes = "", const std::string& transcript = "") {
        RecordingInfo info;
        info.id = id;
        info.kind = kind;
        info.title = title;
        info.createdAt = std::chrono::system_clock::now() - ago;
        info.duration = 65;
        info.hasMicrophone = true;
        info.transcript = transcript.empty() ? RecordingInfo::Stage::pending : RecordingInfo::Stage::done;
        info.summary = notes.empty() ? RecordingInfo::Stage::pending : RecordingInfo::Stage::done;
        std::filesystem::create_directories(library().root / id);
        library().save(info);
        if (!notes.empty()) std::ofstream(library().file(id, "summary.md")) << notes;
        if (!transcript.empty()) std::ofstream(library().file(id, "transcript.md")) << transcript;
    }

    // Three recordings with notes and transcripts, an audio recording and a voice note.
    void addLibrary() {
        add("2025-01-03 10.00.00", RecordingInfo::Kind::screen, "Weekly sync", 1h, weeklyNotes, weeklyTranscript);
        add("2025-01-02 15.00.00", RecordingInfo::Kind::screen, "Budget call", 26h,
            "# Budget call\n\n## Summary\n\nThe budget holds for the quarter.\n\n## Action items\n\n"
            "- Send the figures to finance\n",
            "# Transcript\n\n**[0:00]** **Ana:** The budget holds.\n");
        add("2025-01-01 09.00.00", RecordingInfo::Kind::screen, "Design review of the onboarding screens", 50h,
            "# Design review\n\n## Summary\n\nThe second screen goes.\n\n## Bugs\n\n- The skip button overlaps the title\n",
            "# Transcript\n\n**[0:00]** **Ben:** The second screen goes.\n");
        add("2024-12-31 11.00.00", RecordingInfo::Kind::audio, "Phone call with the printer", 74h);
        add("2024-12-30 08.00.00", RecordingInfo::Kind::voiceNote, "Buy milk on the way home", 98h, "",
            "# Transcript\n\nBuy milk on the way home\n");
    }

    // The window opens at `width` × 760: its place is kept in the user defaults.
    void placeWindow(int width) {
        const auto config = folder / "home" / ".config" / "tovrin";
        std::filesystem::create_directories(config);
        std::ofstream(config / "user-defaults.json")
            << R"({"TovrinRecordings": {"x": 40, "y": 20, "width": )" << width << R"(, "height": 760}})";
    }

    std::unique_ptr<BackgroundProcess> start() {
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        environment["TOVRIN_DESIGN_HOOKS"] = "1";
        auto daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                          environment, folder.path());
        EXPECT_TRUE(daemon->waitForError("· ^C to quit")) << daemon->error();
        return daemon;
    }

    // Writes the window's picture and keeps a copy beside the build as `name`.
    void picture(BackgroundProcess& daemon, const std::string& name) {
        const auto file = folder / "home" / ".cache" / "tovrin" / "recordings-window.png";
        std::filesystem::remove(file);
        std::this_thread::sleep_for(700ms); // let the last layout settle and paint
        const auto run = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings/snapshot"}, environment, 20s);
        ASSERT_EQ(run.exitCode, 0) << run.error;
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(file); }, 10s)) << daemon.error();
        std::this_thread::sleep_for(200ms);
        std::filesystem::copy_file(file, std::filesystem::path(TOVRIN_BINARY_DIR) / (name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    static AtspiAccessible* find(AtspiRole role, const std::string& name) {
        AtspiAccessible* found = nullptr;
        waitFor([&] { return (found = findOnDesktop(role, name)) != nullptr; }, 10s);
        return found;
    }

    static bool shows(AtspiRole role, const std::string& name) {
        AtspiAccessible* found = find(role, name);
        if (found) g_object_unref(found);
        return found != nullptr;
    }

    static bool press(AtspiRole role, const std::string& name) {
        AtspiAccessible* found = find(role, name);
        if (!found) return false;
        const bool done = pressAccessible(found);
        g_object_unref(found);
        return done;
    }

    void stop(BackgroundProcess& daemon) {
        daemon.signal(SIGTERM);
        EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
    }
};

TEST_F(RecordingsNavigationEndToEnd, aRowOpensItsRecordingAndBackReturnsHome) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    addLibrary();
    placeWindow(1280);
    auto daemon = start();
    picture(*daemon, "recordings-home-wide");
    ASSERT_TRUE(shows(ATSPI_ROLE_LIST_ITEM, "Weekly sync")) << daemon->error();

    ASSERT_TRUE(press(ATSPI_ROLE_LIST_ITEM, "Weekly sync"));
    EXPECT_TRUE(shows(ATSPI_ROLE_PUSH_BUTTON, "Back to Home")) << daemon->error();
    for (const char* tab : {"Notes", "Transcript"})
        EXPECT_TRUE(shows(ATSPI_ROLE_PAGE_TAB, tab)) << tab << " tab\n" << describeDesktop();
    AtspiAccessible* title = find(ATSPI_ROLE_TEXT, "Title");
    ASSERT_TRUE(title) << "the detail view's title field";
    gchar* text = atspi_text_get_text(ATSPI_TEXT(title), 0, -1, nullptr);
    EXPECT_STREQ(text, "Weekly sync");
    g_free(text);
    g_object_unref(title);
    picture(*daemon, "recordings-detail-wide");
    ASSERT_TRUE(press(ATSPI_ROLE_PAGE_TAB, "Transcript"));
    EXPECT_TRUE(waitFor([] { return describeDesktop().find("Then the crash on start comes first.") != std::string::npos; },
                        10s))
        << "the transcript tab shows the transcript\n"
        << describeDesktop();
    picture(*daemon, "recordings-transcript-wide");

    ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, "Back to Home"));
    EXPECT_TRUE(waitFor([] { return findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Back to Home") == nullptr; }, 10s))
        << "the detail view closes";
    EXPECT_TRUE(shows(ATSPI_ROLE_LIST_ITEM, "Budget call")) << "the home's rows show again";
    stop(*daemon);
}

TEST_F(RecordingsNavigationEndToEnd, theSidebarsAskShowsTheAskPageInANarrowWindow) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    addLibrary();
    placeWindow(900);
    auto daemon = start();
    picture(*daemon, "recordings-home-narrow");
    ASSERT_TRUE(shows(ATSPI_ROLE_LIST_ITEM, "Weekly sync")) << daemon->error();

    ASSERT_TRUE(press(ATSPI_ROLE_LIST_ITEM, "Ask")) << "the sidebar's Ask\n" << describeDesktop();
    // The Ask page's own field offers its own suggestion; the home's offers another.
    EXPECT_TRUE(shows(ATSPI_ROLE_PUSH_BUTTON, "Group by app")) << describeDesktop();
    EXPECT_TRUE(shows(ATSPI_ROLE_TEXT, "Ask anything"));
    EXPECT_FALSE(findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Sum up the week")) << "the home's Ask bar has gone";
    picture(*daemon, "recordings-ask-narrow");

    ASSERT_TRUE(press(ATSPI_ROLE_LIST_ITEM, "Home"));
    EXPECT_TRUE(shows(ATSPI_ROLE_LIST_ITEM, "Weekly sync")) << "the home's rows show again";
    stop(*daemon);
}

} // namespace
} // namespace tovrin
