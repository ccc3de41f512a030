// The voice note page in the running tray application's recordings window, read through the
// accessibility bus: a link to the note opens its page in place of the recording detail view.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <fstream>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/OpenedRecordingFixture.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

class RecordingsDictationsEndToEnd : public OpenedRecordingTest {
protected:
    static bool shows(AtspiRole role, const std::string& name) {
        AtspiAccessible* found = nullptr;
        waitFor([&] { return (found = findOnDesktop(role, name)) != nullptr; }, 10s);
        if (found) g_object_unref(found);
        return found != nullptr;
    }
};

TEST_F(RecordingsDictationsEndToEnd, aVoiceNotesLinkOpensItsPage) {
    RecordingInfo note;
    note.id = "2025-01-02 10.00.00";
    note.kind = RecordingInfo::Kind::voiceNote;
    note.duration = 4;
    note.source = "Notes";
    std::ofstream(save(note) / "transcript.md") << "# Transcript\n\nBuy oat milk on the way home\n";

    const auto daemon = open("2025-01-02%2010.00.00");
    ASSERT_TRUE(daemon);
    EXPECT_TRUE(shows(ATSPI_ROLE_PUSH_BUTTON, "Copy Text")) << "the voice note's page\n" << daemon->error();
    stop(*daemon);
}

} // namespace
} // namespace tovrin
