#include <gtest/gtest.h>

#include "MenuBar/MenuText.hpp"
#include "OrvelCore/MenuBar/MenuBarContent.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Look = MenuBarContent::StatusLook;
using Recent = MenuBarState::Recent;

// Monday 19 October 2026, 09:47 UTC.
const Date sampleNow = at("2026-10-19T09:47:00Z");

class MenuContent : public ::testing::Test {
protected:
    MenuBarState state() const {
        MenuBarState value;
        value.now = sampleNow;
        return value;
    }

    static Recent ready(std::string id, std::string title, Date created, int open) {
        Recent recent;
        recent.id = std::move(id);
        recent.title = std::move(title);
        recent.createdAt = created;
        recent.duration = 412;
        recent.status = Recent::Ready{open};
        recent.hasSummary = recent.hasTranscript = recent.hasEvidence = recent.hasTasks = true;
        return recent;
    }

    UTCTime utc;
};

TEST_F(MenuContent, aNewStateOffersDictationTheApplicationRowsAndQuit) {
    EXPECT_EQ(describe(MenuBarContent::entries(state(), {})), (Lines{
                                                                  "Dictate | Hold right Ctrl, or press twice -> dictate",
                                                                  "---",
                                                                  "Open Tovrin {Ctrl+o} -> openApp",
                                                                  "Settings… {Ctrl+,} -> settings",
                                                                  "Send Feedback… -> feedback",
                                                                  "Tovrin dev (off) -> none",
                                                                  "---",
                                                                  "Quit Tovrin {Ctrl+q} -> quit",
                                                              }));
}

TEST_F(MenuContent, withRecordingAvailableTheRecordRowsCarryTheirShortcutsAndTeamIsOffered) {
    MenuBarState available = state();
    available.recordingAvailable = true;
    available.handsFree = false;
    const std::vector<MenuMicrophoneChoice> microphones{{std::nullopt, "System Default", false, "Built-in"},
                                                        {"usb", "USB Headset", true, std::nullopt}};
    EXPECT_EQ(describe(MenuBarContent::entries(available, microphones)),
              (Lines{
                  "Record Screen {Ctrl+Alt+Super+R} -> record",
                  "Record App or Window… {Ctrl+Alt+Super+W} -> pick",
                  "Record Audio -> recordAudio",
                  "Dictate | Hold right Ctrl -> dictate",
                  "Audio | System Default · No computer audio -> none",
                  "    [Microphone]",
                  "    System Default | Built-in -> microphone(default)",
                  "    [x] USB Headset -> microphone(usb)",
                  "    ---",
                  "    Include Computer Audio -> systemAudio",
                  "---",
                  "Open Tovrin {Ctrl+o} -> openApp",
                  "Settings… {Ctrl+,} -> settings",
                  "Team… -> team",
                  "Send Feedback… -> feedback",
                  "Tovrin dev (off) -> none",
                  "---",
                  "Quit Tovrin {Ctrl+q} -> quit",
              }));
}

TEST_F(MenuContent, aBusyStateDuringARecording) {
    MenuBarState busy = state();
    busy.recordingAvailable = true;
    busy.recordingProblem = RecordingPermissionProblem::microphone; // not shown while recording
    busy.alert = MenuBarState::Alert::modelFailed;
    busy.update = UpdateState::ready("1.3.0");
    busy.joinTeam = true;
    busy.version = "1.2.0";
    busy.canCheckForUpdates = true; // no check row while an update is known
    busy.recording = MenuBarState::Recording{.elapsed = 754, .source = "Figma", .microphone = "MacBook Mic",
                                             .systemAudio = true};

    Recent summarizing = ready("1", "Design review", at("2026-10-19T09:31:00Z"), 0);
    summarizing.status = Recent::Summarizing{};
    summarizing.hasSummary = summarizing.hasEvidence = summarizing.hasTasks = false;
    Recent failed = ready("3", "Figma recording", at("2026-10-18T18:22:00Z"), 0);
    failed.status = Recent::Failed{false};
    failed.hasSummary = failed.hasTranscript = failed.hasEvidence = failed.hasTasks = false;
    failed.isAudio = true;
    Recent note = ready("4", "Groceries", at("2026-10-16T16:40:00Z"), 0);
    note.isVoiceNote = true;
    busy.recent = {summarizing, ready("2", "Copy review", at("2026-10-19T08:50:00Z"), 4), failed, note,
                   ready("5", "Weekly design", at("2026-10-15T12:05:00Z"), 2)};
    busy.dictations = {
        {"d1", at("2026-10-19T09:40:00Z"), "Line one\nline two", false},
        {"d2", at("2026-10-18T20:00:00Z"), "hunter2", true},
        {"d3", at("2026-10-12T07:00:00Z"), "This sentence is long enough that the menu cuts it short", false},
        {"d4", at("2026-10-11T07:00:00Z"), "never listed", false},
    };

    EXPECT_EQ(describe(MenuBarContent::entries(busy, {})),
              (Lines{
                  "Dictation Couldn't Start | Trying again… (off) -> none",
                  "---",
                  "Restart to Update | Tovrin 1.3.0 · after this recording (off) -> installUpdate",
                  "---",
                  "Stop Recording | Figma · MacBook Mic · Computer audio {Ctrl+Alt+Super+R} (live) -> stop",
                  "---",
                  "[Recent]",
                  "Design review | Summarizing… · 9:31\u202fAM -> open(1)",
                  "    Open -> open(1)",
                  "    Show in File Manager -> reveal(1)",
                  "    ---",
                  "    Copy Transcript -> copyTranscript(1)",
                  "    Copy Video -> copyVideo(1)",
                  "Copy review | 4 open tasks · 8:50\u202fAM -> open(2)",
                  "    Open -> open(2)",
                  "    Show in File Manager -> reveal(2)",
                  "    ---",
                  "    Copy Tasks -> copyChanges(2)",
                  "    Copy Summary -> copySummary(2)",
                  "    Copy Transcript -> copyTranscript(2)",
                  "    ---",
                  "    Copy Evidence -> copyEvidence(2)",
                  "    Copy Video -> copyVideo(2)",
                  "    ---",
                  "    Redo Transcript and Summary… -> redo(2)",
                  "Figma recording | Transcription failed · Yesterday -> open(3)",
                  "    Try Again -> retry(3)",
                  "    ---",
                  "    Open -> open(3)",
                  "    Show in File Manager -> reveal(3)",
                  "    ---",
                  "    Copy Audio -> copyVideo(3)",
                  "Groceries | Voice note · Fri, Oct 16 -> open(4)",
                  "    Open -> open(4)",
                  "    Show in File Manager -> reveal(4)",
                  "    ---",
                  "    Copy Text -> copyTranscript(4)",
                  "---",
                  "[Recent Dictations]",
                  "Line one line two | Copy · 9:40\u202fAM -> copyDictation(d1)",
                  "Password field: not pasted | Copy · Yesterday -> copyDictation(d2)",
                  "This sentence is long enough that the menu… | Copy · Mon, Oct 12 -> copyDictation(d3)",
                  "---",
                  "Open Tovrin {Ctrl+o} -> openApp",
                  "Settings… {Ctrl+,} -> settings",
                  "Team… -> team",
                  "Join a Team… -> joinTeam",
                  "Send Feedback… -> feedback",
                  "Tovrin 1.2.0 (off) -> none",
                  "---",
                  "Quit Tovrin {Ctrl+q} -> quit",
              }));
}

TEST_F(MenuContent, theNextMeetingIsOfferedAboveTheRecordRowsWithItsTimesAndPlace) {
    MenuBarState calendar = state();
    calendar.recordingAvailable = true;
    calendar.recordingProblem = RecordingPermissionProblem::screenRecording;
    calendar.meetings = {{"m2", "Later", at("2026-10-19T11:30:00Z"), at("2026-10-19T12:00:00Z"), std::nullopt},
                         {"m1", "Client follow-up", at("2026-10-19T10:00:00Z"), at("2026-10-19T10:30:00Z"), "Meet"}};
    const Lines lines = describe(MenuBarContent::entries(calendar, {}));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 6),
              (Lines{
                  "Allow Screen Recording… | Tovrin can’t record the screen -> fixRecording",
                  "---",
                  "[Starts in 13m]",
                  "Record Client follow-up | 10:00\u202fAM – 10:30\u202fAM · Meet -> meeting(m1)",
                  "---",
                  "Record Screen {Ctrl+Alt+Super+R} -> record",
              }));
}

TEST_F(MenuContent, whichMeetingIsOfferedAndUnderWhichHeader) {
    struct Case {
        const char* name;
        std::vector<MenuBarState::Meeting> meetings;
        std::optional<std::string> offered;
        std::string header;
    };
    const auto meeting = [](const char* id, std::chrono::seconds fromNow, std::chrono::seconds length) {
        return MenuBarState::Meeting{id, id, sampleNow + fromNow, sampleNow + fromNow + length, std::nullopt};
    };
    const Case cases[] = {
        {"exactly half an hour ahead", {meeting("a", 1800s, 600s)}, "a", "Starts in 30m"},
        {"a second later", {meeting("a", 1801s, 600s)}, std::nullopt, ""},
        {"under way for ten minutes", {meeting("a", -600s, 1800s)}, "a", "Now"},
        {"just ended", {meeting("a", -600s, 600s)}, std::nullopt, ""},
        {"equal starts: the first listed", {meeting("b", 300s, 600s), meeting("a", 300s, 60s)}, "b", "Starts in 5m"},
        {"the earliest start", {meeting("b", 900s, 600s), meeting("a", 120s, 60s)}, "a", "Starts in 2m"},
        {"part of a minute rounds up", {meeting("a", 61s, 60s)}, "a", "Starts in 2m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuBarState calendar = state();
        calendar.meetings = c.meetings;
        const auto next = MenuBarContent::nextMeeting(calendar);
        EXPECT_EQ(next ? std::optional(next->id) : std::nullopt, c.offered);
        if (next) {
            EXPECT_EQ(MenuBarContent::meetingHeader(next->start, sampleNow), c.header);
        }
    }
}

TEST_F(MenuContent, headersAndMinuteTexts) {
    EXPECT_EQ(MenuBarContent::meetingHeader(at("2026-10-20T00:10:00Z"), at("2026-10-19T23:50:00Z")), "Tomorrow");
    EXPECT_EQ(MenuBarContent::meetingHeader(sampleNow + 65min, sampleNow), "Starts in 1h 5m");
    EXPECT_EQ(MenuBarContent::minutesText(59), "59m");
    EXPECT_EQ(MenuBarContent::minutesText(60), "1h 0m");
    EXPECT_EQ(MenuBarContent::minutesText(125), "2h 5m");
}

TEST_F(MenuContent, dictationTitlesAreCutAfterFortyFourCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::string title;
    };
    const std::string fortyFour(44, 'a');
    const Case cases[] = {
        {"44 characters stay whole", fortyFour, fortyFour},
        {"45 are cut to 43 and an ellipsis", fortyFour + "b", std::string(43, 'a') + "…"},
        {"the cut is trimmed", std::string(42, 'a') + "  tail of the text", std::string(42, 'a') + "…"},
        {"characters, not bytes", std::string(10, 'x') + std::string("é") + std::string(33, 'y'),
         std::string(10, 'x') + "é" + std::string(33, 'y')},
        {"line feeds become spaces", "one\ntwo", "one two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuBarState listed = state();
        listed.dictations = {{"d", sampleNow, c.text, false}};
        const auto entries = MenuBarContent::entries(listed, {});
        ASSERT_EQ(entries[2].kind(), MenuEntry::Kind::header);
        EXPECT_EQ(entries[3].row().title, c.title);
    }
}

TEST_F(MenuContent, statusTexts) {
    struct Case {
        const char* name;
        Recent::Status status;
        bool hasSummary;
        bool hasTasks;
        std::string text;
    };
    const Case cases[] = {
        {"summary failed", Recent::Failed{true}, false, false, "Summary failed"},
        {"transcription failed", Recent::Failed{false}, false, false, "Transcription failed"},
        {"one open task", Recent::Ready{1}, true, true, "1 open task"},
        {"three open tasks", Recent::Ready{3}, true, true, "3 open tasks"},
        {"all done", Recent::Ready{0}, true, true, "All tasks done"},
        {"no tasks", Recent::Ready{0}, true, false, "No tasks"},
        {"no summary: the duration", Recent::Ready{2}, false, false, "1:15"},
        {"waiting", Recent::Waiting{}, false, false, "Waiting"},
        {"transcribing", Recent::Transcribing{}, false, false, "Transcribing…"},
        {"summarizing", Recent::Summarizing{}, false, false, "Summarizing…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recent recent;
        recent.status = c.status;
        recent.hasSummary = c.hasSummary;
        recent.hasTasks = c.hasTasks;
        recent.duration = 75;
        EXPECT_EQ(MenuBarContent::statusText(recent), c.text);
    }
}

TEST_F(MenuContent, theStatusLookFirstMatchWins) {
    struct Case {
        const char* name;
        std::function<void(MenuBarState&)> change;
        Look look;
    };
    const auto meetingIn = [](std::chrono::seconds fromNow, const char* title) {
        return MenuBarState::Meeting{"m", title, sampleNow + fromNow, sampleNow + fromNow + 30min, std::nullopt};
    };
    const auto withStatus = [](Recent::Status status) {
        Recent recent;
        recent.status = status;
        return recent;
    };
    const Case cases[] = {
        {"nothing", [](MenuBarState&) {}, {Look::Kind::idle, ""}},
        {"a recording wins over every alert",
         [](MenuBarState& s) {
             s.recordingAvailable = true;
             s.recordingProblem = RecordingPermissionProblem::microphone;
             s.alert = MenuBarState::Alert::hotkeyOff;
             s.recording = MenuBarState::Recording{.elapsed = 83};
         },
         {Look::Kind::recording, "1:23"}},
        {"a recording problem wins over a meeting",
         [&](MenuBarState& s) {
             s.recordingAvailable = true;
             s.recordingProblem = RecordingPermissionProblem::screenRecording;
             s.meetings = {meetingIn(60s, "Standup")};
         },
         {Look::Kind::recordingAlert, ""}},
        {"a problem without recording is no recording alert",
         [](MenuBarState& s) { s.recordingProblem = RecordingPermissionProblem::screenRecording; },
         {Look::Kind::idle, ""}},
        {"a meeting 13 minutes ahead", [&](MenuBarState& s) { s.meetings = {meetingIn(780s, "Standup")}; },
         {Look::Kind::meeting, "Standup · in 13m"}},
        {"a meeting under way", [&](MenuBarState& s) { s.meetings = {meetingIn(-60s, "Standup")}; },
         {Look::Kind::meeting, "Standup · now"}},
        {"a meeting 31 minutes ahead",
         [&](MenuBarState& s) { s.meetings = {meetingIn(31min, "Standup")}; },
         {Look::Kind::idle, ""}},
        {"transcribing wins over summarizing",
         [&](MenuBarState& s) { s.recent = {withStatus(Recent::Summarizing{}), withStatus(Recent::Transcribing{})}; },
         {Look::Kind::processing, "Transcribing…"}},
        {"summarizing", [&](MenuBarState& s) { s.recent = {withStatus(Recent::Summarizing{})}; },
         {Look::Kind::processing, "Summarizing…"}},
        {"a dictation alert", [](MenuBarState& s) { s.alert = MenuBarState::Alert::secureInput; },
         {Look::Kind::alert, ""}},
        {"a model that loads is no alert", [](MenuBarState& s) { s.alert = MenuBarState::Alert::modelLoading; },
         {Look::Kind::idle, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuBarState changed = state();
        c.change(changed);
        EXPECT_EQ(MenuBarContent::statusLook(changed), c.look);
    }
}

TEST_F(MenuContent, accessibilityLabels) {
    EXPECT_EQ(MenuBarContent::accessibilityLabel({Look::Kind::idle, ""}), "Tovrin");
    EXPECT_EQ(MenuBarContent::accessibilityLabel({Look::Kind::recording, "1:23"}), "Tovrin, Recording 1:23");
    EXPECT_EQ(MenuBarContent::accessibilityLabel({Look::Kind::meeting, "Standup · now"}), "Tovrin, Standup · now");
    EXPECT_EQ(MenuBarContent::accessibilityLabel({Look::Kind::alert, ""}), "Tovrin, Dictation is not working");
    EXPECT_EQ(MenuBarContent::accessibilityLabel({Look::Kind::recordingAlert, ""}), "Tovrin, Recording is not allowed");
}

TEST_F(MenuContent, shortMeetingTitles) {
    struct Case {
        const char* name;
        std::string title;
        std::string shortTitle;
    };
    const Case cases[] = {
        {"fewer than 15 characters", "Weekly standup", "Weekly standup"},
        {"words while 13 characters hold", "Design review with the whole team", "Design review…"},
        {"the first word only", "Budget planning conversation", "Budget…"},
        {"spaces in a row are dropped", "Budget   planning   conversation", "Budget…"},
        {"one long word", "Interdisciplinaries", "Meeting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuBarContent::shortMeetingTitle(c.title), c.shortTitle);
    }
}

TEST_F(MenuContent, theSignedOutMenu) {
    EXPECT_EQ(describe(MenuBarContent::signedOutEntries(false)),
              (Lines{"Sign In… -> openApp", "---", "Check for Updates… -> checkForUpdates", "Quit Tovrin -> quit"}));
    EXPECT_EQ(describe(MenuBarContent::signedOutEntries(true)),
              (Lines{"Sign In… -> openApp", "Stop Recording -> stop", "---", "Check for Updates… -> checkForUpdates",
                     "Quit Tovrin -> quit"}));
}

TEST_F(MenuContent, aSecondAlertAndTheUpdateRows) {
    struct Case {
        const char* name;
        std::function<void(MenuBarState&)> change;
        std::string firstLine;
    };
    const Case cases[] = {
        {"keyboard access", [](MenuBarState& s) { s.alert = MenuBarState::Alert::accessibilityMissing; },
         "Turn On Dictation… | Needs keyboard access -> fixAlert"},
        {"no microphone", [](MenuBarState& s) { s.alert = MenuBarState::Alert::microphoneMissing; },
         "Turn On Dictation… | No microphone connected -> fixAlert"},
        {"key off", [](MenuBarState& s) { s.alert = MenuBarState::Alert::hotkeyOff; },
         "Check Dictation Permissions… | The dictation key isn't responding -> fixAlert"},
        {"password field", [](MenuBarState& s) { s.alert = MenuBarState::Alert::secureInput; },
         "Dictation Paused | A password field is active (off) -> none"},
        {"loading", [](MenuBarState& s) { s.alert = MenuBarState::Alert::modelLoading; },
         "Getting Dictation Ready | Loading the speech model… (off) -> none"},
        {"the model failed, and why",
         [](MenuBarState& s) {
             s.alert = MenuBarState::Alert::modelFailed;
             s.modelFailure = "Couldn’t load Base (English)";
         },
         "Dictation Couldn't Start | Couldn’t load Base (English). Trying again… (off) -> none"},
        {"microphone blocked",
         [](MenuBarState& s) {
             s.recordingAvailable = true;
             s.recordingProblem = RecordingPermissionProblem::microphone;
         },
         "Allow the Microphone… | Recordings can’t hear the microphone -> fixRecording"},
        {"an update is available", [](MenuBarState& s) { s.update = UpdateState::available("1.3.0"); },
         "Update to Tovrin 1.3.0… | A new version is available -> installUpdate"},
        {"an update is ready", [](MenuBarState& s) { s.update = UpdateState::ready("1.3.0"); },
         "Restart to Update | Tovrin 1.3.0 is ready -> installUpdate"},
        {"an update waits for the busy flag",
         [](MenuBarState& s) {
             s.update = UpdateState::ready("1.3.0");
             s.updateWaits = true;
         },
         "Restart to Update | Tovrin 1.3.0 · after this recording (off) -> installUpdate"},
        {"an update installs", [](MenuBarState& s) { s.update = UpdateState::installing("1.3.0"); },
         "Updating… | Tovrin 1.3.0 (off) -> installUpdate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuBarState changed = state();
        c.change(changed);
        EXPECT_EQ(describe(MenuBarContent::entries(changed, {})).front(), c.firstLine);
    }
}

TEST_F(MenuContent, theCheckForUpdatesRowNeedsAnUpdaterAndNoKnownUpdate) {
    MenuBarState updater = state();
    updater.canCheckForUpdates = true;
    const Lines lines = describe(MenuBarContent::entries(updater, {}));
    EXPECT_EQ(lines[lines.size() - 3], "Check for Updates… -> checkForUpdates");
}

TEST_F(MenuContent, fiveRecentRecordingsShowFourRows) {
    MenuBarState many = state();
    many.recordingAvailable = true;
    for (const char* id : {"1", "2", "3", "4", "5"})
        many.recent.push_back(ready(id, id, sampleNow, 0));
    int rows = 0;
    for (const auto& entry : MenuBarContent::entries(many, {}))
        if (entry.kind() == MenuEntry::Kind::item && entry.row().action.kind == MenuAction::Kind::open) ++rows;
    EXPECT_EQ(rows, 4);
}

} // namespace
} // namespace tovrin
