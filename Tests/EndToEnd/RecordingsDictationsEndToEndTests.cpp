// The voice note page in the running tray application's recordings window, read through the
// accessibility bus: a link to the note opens its page in place of the recording detail view.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <fstream>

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

class RecordingsDictationsEndToEnd : public TrayDaemonTest {
protected:
    RecordingLibrary library() const { return {folder / "home" / "Videos" / "Tovrin"}; }

    static bool shows(AtspiRole role, const std::string& name) {
        AtspiAccessible* found = nullptr;
        waitFor([&] { return (found = findOnDesktop(role, name)) != nullptr; }, 10s);
        if (found) g_object_unref(found);
        return found != nullptr;
    }
};

TEST_F(RecordingsDictationsEndToEnd, aVoiceNotesLinkOpensItsPage) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to read the window through: run through scripts/test-env";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    environment["TOVRIN_DESIGN_HOOKS"] = "1"; // the window opens without an account
    RecordingInfo note;
    note.id = "2025-01-02 10.00.00";
    note.kind = RecordingInfo::Kind::voiceNote;
    note.createdAt = std::chrono::system_clock::now() - 1h;
    note.duration = 4;
    note.source = "Notes";
    note.transcript = RecordingInfo::Stage::done;
    std::filesystem::create_directories(library().root / note.id);
    library().save(note);
    std::ofstream(library().root / note.id / "transcript.md") << "# Transcript\n\nBuy oat milk on the way home\n";

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    const auto shown = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings/snapshot"}, environment, 20s);
    ASSERT_EQ(shown.exitCode, 0) << shown.error;

    const auto opened = ChildProcess::run(
        TOVRIN_EXECUTABLE, {"tovrin://recordings/open?id=2025-01-02%2010.00.00"}, environment, 20s);
    ASSERT_EQ(opened.exitCode, 0) << opened.error;
    EXPECT_TRUE(shows(ATSPI_ROLE_PUSH_BUTTON, "Copy Text")) << "the voice note's page\n" << daemon.error();

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
