#include "OrvelCore/Processing/RecordingTitles.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using namespace std::chrono_literals;

TEST(RecordingTitles, foldsTitles) {
    EXPECT_EQ(RecordingTitles::folded("  ZOOM \t  Meeting\n"), "zoom meeting");
    EXPECT_EQ(RecordingTitles::folded("Evento sin t\u00edtulo"), "evento sin titulo");
    EXPECT_TRUE(RecordingTitles::isGeneric(RecordingTitles::folded("Llamada")));
    EXPECT_FALSE(RecordingTitles::isGeneric(RecordingTitles::folded("Design review")));
}

TEST(RecordingTitles, letsAMeetingNameARecordingOfItsCall) {
    const Date ten = std::chrono::system_clock::from_time_t(1735812000);
    const RecordingTitles::Meeting review{"Design review", ten, ten + 30min, "Zoom"};
    const std::vector<std::string> windows{"design review - zoom"};
    struct Case {
        const char* name;
        RecordingTitles::Meeting meeting;
        Date at;
        std::vector<std::string> titles;
        bool expected;
    };
    const Case cases[] = {
        {"starts with the meeting", review, ten, windows, true},
        {"starts as it ends", review, ten + 30min, windows, false},
        {"five characters", {"Daily", ten, ten + 30min, "Zoom"}, ten, {"daily - zoom"}, false},
        {"generic", {"ZOOM   Meeting", ten, ten + 30min, "Zoom"}, ten, {"zoom meeting - zoom"}, false},
        {"generic with an accent",
         {"Evento sin t\u00edtulo", ten, ten + 30min, "Zoom"},
         ten,
         {"evento sin titulo"},
         false},
        {"no join link", {"Design review", ten, ten + 30min, std::nullopt}, ten, windows, false},
        {"another service", {"Design review", ten, ten + 30min, "Teams"}, ten, windows, false},
        {"no window shows it", review, ten, {"zoom"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordingTitles::namesRecording(c.meeting, c.at, "Zoom", c.titles), c.expected);
    }
}

TEST(RecordingTitles, takesTheEnginesTitleOnlyForOrdinaryRecordings) {
    RecordingInfo plain;
    plain.sourceBundleID = "org.gnome.TextEditor";
    EXPECT_EQ(RecordingTitles::applyingEngineTitle(plain, "Budget talk").title, "Budget talk");
    EXPECT_EQ(RecordingTitles::applyingEngineTitle(plain, "").title, "");
    struct Case {
        const char* name;
        std::function<void(RecordingInfo&)> change;
    };
    const Case cases[] = {
        {"zoom", [](RecordingInfo& r) { r.sourceBundleID = "us.zoom.xos"; }},
        {"teams", [](RecordingInfo& r) { r.sourceBundleID = "com.microsoft.teams2"; }},
        {"any zoom", [](RecordingInfo& r) { r.sourceBundleID = "us.zoom.beta"; }},
        {"a meeting", [](RecordingInfo& r) { r.meeting = "Zoom"; }},
        {"a meeting title", [](RecordingInfo& r) { r.originalMeetingTitle = "Sync"; }},
        {"a title of one space", [](RecordingInfo& r) { r.title = " "; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingInfo record;
        c.change(record);
        EXPECT_EQ(RecordingTitles::applyingEngineTitle(record, "Budget talk"), record);
    }
}

TEST(RecordingTitles, headsTheNotesOfACallWithTheDisplayTitle) {
    RecordingInfo call;
    call.title = "Design review";
    call.sourceBundleID = "us.zoom.xos";
    struct Case {
        const char* name;
        std::string notes;
        std::string expected;
    };
    const Case cases[] = {
        {"replaces the first heading", "# Summary\n\n- a\n# Second", "# Design review\n\n- a\n# Second"},
        {"inserts above a lower heading", "## Notes\n- a", "# Design review\n## Notes\n- a"},
        {"no space is no heading", "#Title\n- a", "# Design review\n#Title\n- a"},
        {"empty notes", "", "# Design review\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordingTitles::retitledNotes(call, c.notes), c.expected);
    }
    call.title = "Design\nreview\r\nnotes";
    EXPECT_EQ(RecordingTitles::retitledNotes(call, "# X"), "# Design review notes");

    RecordingInfo plain;
    plain.title = "Anything";
    EXPECT_EQ(RecordingTitles::retitledNotes(plain, "# Summary\r\n- a"), "# Summary\r\n- a");
}

} // namespace
} // namespace tovrin
