#include "OrvelCore/Foundation/RecordingInfo.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Kind = RecordingInfo::Kind;
using Stage = RecordingInfo::Stage;
using SentTask = RecordingInfo::SentTask;

Date dateOf(std::string_view text) {
    return *parseISO8601(text);
}

TEST(RecordingInfoDecoding, MissingKeysTakeTheDefaultsOfANewRecord) {
    const RecordingInfo info = RecordingInfo::decode("{}");
    EXPECT_EQ(info, RecordingInfo());
    EXPECT_EQ(info.kind, Kind::screen);
    EXPECT_EQ(info.transcript, Stage::pending);
    EXPECT_EQ(info.summary, Stage::pending);
    EXPECT_EQ(info.upload, Stage::pending);
    EXPECT_TRUE(info.title.empty());
    EXPECT_FALSE(info.meetingIdentity);
    EXPECT_FALSE(info.writing);
    EXPECT_TRUE(info.sentTasks.empty());
}

TEST(RecordingInfoDecoding, NullKeysCountAsMissing) {
    const RecordingInfo info = RecordingInfo::decode(
        R"({"title": null, "meetingIdentity": null, "summaryEngine": null, "kind": null, "issues": null})");
    EXPECT_EQ(info, RecordingInfo());
}

TEST(RecordingInfoDecoding, ReadsEveryKindAndStageByItsStoredText) {
    for (const Kind kind : allCases<Kind>()) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        const auto text = std::string(R"({"kind": ")") + std::string(rawValue(kind)) + "\"}";
        EXPECT_EQ(RecordingInfo::decode(text).kind, kind);
    }
    for (const Stage stage : allCases<Stage>()) {
        SCOPED_TRACE(std::string(rawValue(stage)));
        const auto text = std::string(R"({"upload": ")") + std::string(rawValue(stage)) + "\"}";
        EXPECT_EQ(RecordingInfo::decode(text).upload, stage);
    }
    EXPECT_EQ(joinedRawValues<Kind>(), "screen, audio, voiceNote");
    EXPECT_EQ(joinedRawValues<Stage>(), "pending, running, done, failed, skipped");
}

TEST(RecordingInfoDecoding, AWrongPresentKeyMakesTheRecordUnreadable) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"not an object", R"(["screen"])"},
        {"not JSON", R"({"id": )"},
        {"unknown kind", R"({"kind": "voice-note"})"},
        {"duration as text", R"({"duration": "12"})"},
        {"title as number", R"({"title": 5})"},
        {"date that is no ISO 8601", R"({"createdAt": "yesterday"})"},
        {"date as number", R"({"createdAt": 1700000000})"},
        {"issues as object", R"({"issues": {}})"},
        {"sent task list as object", R"({"sentTasks": {"ship it": {"target": "Linear"}}})"},
        {"width with a fraction", R"({"width": 1.5})"},
        {"width past an int", R"({"width": 2147483648.0})"},
        {"size of 1e300", R"({"bytes": 1e300})"},
        {"size just past a 64-bit integer", R"({"bytes": 9223372036854775808.0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(RecordingInfo::decode(c.text), DecodingError);
    }
}

TEST(RecordingInfoDecoding, SentTasksNeedOnlyTheirFields) {
    const RecordingInfo info = RecordingInfo::decode(R"({"sentTasks": {"Ship it": [{"target": "Linear"}, {}]}})");
    ASSERT_EQ(info.sentTasks.at("Ship it").size(), 2u);
    EXPECT_EQ(info.sentTasks.at("Ship it")[0], (SentTask{.target = "Linear"}));
    EXPECT_EQ(info.sentTasks.at("Ship it")[1], SentTask());
}

TEST(RecordingInfoEncoding, RoundTripKeepsUnknownKeysAndTheMeetingIdentity) {
    const std::string stored = R"({
  "id" : "2026-03-02 09.15.00",
  "createdAt" : "2026-03-02T08:15:00Z",
  "kind" : "audio",
  "videoFile" : "Tovrin 2026-03-02 09.15.00.m4a",
  "duration" : 61.5,
  "bytes" : 5000000000,
  "title" : "",
  "meetingIdentity" : {"attendees" : [{"name" : "Ana"}], "provider" : "calendar"},
  "summaryFailureCode" : "output_limit",
  "template" : "standup",
  "issues" : [{"kind" : "audioStalled", "time" : 12.25, "detail" : "microphone"}],
  "sentTasks" : {"Ship it" : [{"target" : "Linear", "title" : "ENG-12", "time" : 30}]},
  "futureField" : {"nested" : [1, 2, {"deep" : true}]},
  "zzz" : "https://example.com/a/b"
})";
    const RecordingInfo info = RecordingInfo::decode(stored);
    EXPECT_EQ(info.kind, Kind::audio);
    EXPECT_EQ(info.bytes, 5'000'000'000);
    EXPECT_EQ(info.template_, "standup");
    ASSERT_TRUE(info.meetingIdentity);
    EXPECT_EQ(info.otherFields.size(), 2u);

    const Json written = json::parse(info.encoded());
    EXPECT_EQ(written.at("futureField"), json::parse(R"({"nested" : [1, 2, {"deep" : true}]})"));
    EXPECT_EQ(written.at("zzz"), "https://example.com/a/b");
    EXPECT_EQ(written.at("meetingIdentity"), *info.meetingIdentity);
    EXPECT_EQ(written.at("createdAt"), "2026-03-02T08:15:00Z");
    EXPECT_EQ(RecordingInfo::decode(info.encoded()), info);
}

TEST(RecordingInfoEncoding, WritesSortedPrettyJsonWithEscapedSlashesAndOnlyTheSetOptionals) {
    RecordingInfo info;
    info.id = "r";
    info.createdAt = dateOf("2026-01-31T09:05:00Z");
    info.videoFile = "a/b";
    info.source = "Zoom";
    const std::string text = info.encoded();
    EXPECT_EQ(text.substr(0, 4), "{\n  ");
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.find(R"("videoFile" : "a\/b")"), std::string::npos);
    EXPECT_NE(text.find(R"("createdAt" : "2026-01-31T09:05:00Z")"), std::string::npos);
    EXPECT_LT(text.find("\"bytes\""), text.find("\"createdAt\""));
    EXPECT_NE(text.find("\"source\""), std::string::npos);
    for (const char* absent : {"\"originalMeetingTitle\"", "\"meetingIdentity\"", "\"template\"", "\"language\"",
                               "\"finalReviewStarted\"", "\"endedWith\""}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(text.find(absent), std::string::npos);
    }
}

class RecordingInfoTitles : public ::testing::Test {
protected:
    ~RecordingInfoTitles() override { setLocalizationLookup(nullptr); }
};

TEST_F(RecordingInfoTitles, DisplayTitleFallsBackFromTitleToMeetingToKindToSource) {
    struct Case {
        const char* name;
        RecordingInfo info;
        std::string expected;
    };
    auto make = [](Kind kind, std::string title, std::optional<std::string> meetingTitle,
                   std::optional<std::string> source) {
        RecordingInfo info;
        info.kind = kind;
        info.title = std::move(title);
        info.originalMeetingTitle = std::move(meetingTitle);
        info.source = std::move(source);
        return info;
    };
    const Case cases[] = {
        {"title wins", make(Kind::audio, "Standup", "Weekly", "Zoom"), "Standup"},
        {"meeting title", make(Kind::screen, "", "Weekly", "Zoom"), "Weekly"},
        {"empty meeting title", make(Kind::screen, "", "", "Zoom"), "Zoom recording"},
        {"audio", make(Kind::audio, "", std::nullopt, "Zoom"), "Audio recording"},
        {"voice note", make(Kind::voiceNote, "", std::nullopt, "Notes"), "Voice note"},
        {"screen with source", make(Kind::screen, "", std::nullopt, "Safari"), "Safari recording"},
        {"screen with empty source", make(Kind::screen, "", std::nullopt, ""), "Untitled recording"},
        {"nothing", make(Kind::screen, "", std::nullopt, std::nullopt), "Untitled recording"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.info.displayTitle(), c.expected);
    }
}

TEST_F(RecordingInfoTitles, FallbackTitlesGoThroughTheLocalisationLookup) {
    setLocalizationLookup([](std::string_view key) {
        if (key == "%@ recording") return std::string("Grabación de %@");
        if (key == "Voice note") return std::string("Nota de voz");
        return std::string(key);
    });
    RecordingInfo screen;
    screen.source = "Zoom";
    EXPECT_EQ(screen.displayTitle(), "Grabación de Zoom");
    RecordingInfo note;
    note.kind = Kind::voiceNote;
    EXPECT_EQ(note.displayTitle(), "Nota de voz");
}

TEST(RecordingInfo, MediaContentTypeFollowsTheKind) {
    const std::pair<Kind, std::string_view> cases[] = {
        {Kind::screen, "video/mp4"}, {Kind::audio, "audio/mp4"}, {Kind::voiceNote, "audio/mp4"}};
    for (const auto& [kind, expected] : cases) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        RecordingInfo info;
        info.kind = kind;
        EXPECT_EQ(info.mediaContentType(), expected);
    }
}

TEST(RecordingInfo, DefaultMediaNameIsTheProductTheFolderDateAndTheKindsExtension) {
    const Date date = dateOf("2026-07-04T18:30:05Z");
    const std::string dateText = posixDateString(date, "yyyy-MM-dd HH.mm.ss");
    EXPECT_EQ(RecordingInfo::defaultMediaName(date, Kind::screen), "Tovrin " + dateText + ".mp4");
    EXPECT_EQ(RecordingInfo::defaultMediaName(date, Kind::audio), "Tovrin " + dateText + ".m4a");
    EXPECT_EQ(RecordingInfo::defaultMediaName(date, Kind::voiceNote), "Tovrin " + dateText + ".m4a");
}

TEST(RecordingInfo, KeepEditsCopiesWhatViewsChangeAndKeepsTheRest) {
    RecordingInfo saving;
    saving.title = "Engine title";
    saving.originalMeetingTitle = "Calendar";
    saving.meetingIdentity = Json{{"people", 2}};
    saving.duration = 90;
    saving.template_ = "auto";
    saving.summary = Stage::done;

    RecordingInfo stored;
    stored.shared = true;
    stored.shareHintDismissed = true;
    stored.doneChanges = {"Ship it"};
    stored.duration = 0;
    stored.summary = Stage::running;

    RecordingInfo kept = saving;
    kept.keepEdits(stored);
    EXPECT_EQ(kept.title, "Engine title") << "an empty stored title leaves the title";
    EXPECT_EQ(kept.originalMeetingTitle, "Calendar") << "an unset stored meeting title leaves it";
    EXPECT_EQ(kept.meetingIdentity, saving.meetingIdentity);
    EXPECT_TRUE(kept.shared);
    EXPECT_TRUE(kept.shareHintDismissed);
    EXPECT_EQ(kept.doneChanges, stored.doneChanges);
    EXPECT_EQ(kept.template_, std::nullopt) << "the template follows the stored copy";
    EXPECT_EQ(kept.duration, 90);
    EXPECT_EQ(kept.summary, Stage::done);

    stored.title = "Renamed";
    stored.originalMeetingTitle = "";
    stored.meetingIdentity = Json{{"people", 3}};
    kept.keepEdits(stored);
    EXPECT_EQ(kept.title, "Renamed");
    EXPECT_EQ(kept.originalMeetingTitle, "");
    EXPECT_EQ(kept.meetingIdentity, stored.meetingIdentity);
}

SentTask task(std::string target, std::string title, std::optional<double> time = std::nullopt,
              std::optional<std::string> targetID = std::nullopt) {
    return {.target = std::move(target), .title = std::move(title), .targetID = std::move(targetID), .time = time};
}

TEST(RecordingInfoSentTasks, AddSentTaskReplacesEarlierSendsToTheSameDestinationAtTheSameMoment) {
    struct Case {
        const char* name;
        SentTask earlier;
        SentTask later;
        bool replaced;
    };
    const Case cases[] = {
        {"same target and time", task("Linear", "ENG-1", 30), task("Linear", "ENG-2", 30), true},
        {"both without a time", task("Jira", "J-1"), task("Jira", "J-2"), true},
        {"another time", task("Linear", "ENG-1", 30), task("Linear", "ENG-2", 31), false},
        {"one without a time", task("Linear", "ENG-1"), task("Linear", "ENG-2", 30), false},
        {"another target", task("Linear", "ENG-1", 30), task("Jira", "J-1", 30), false},
        {"Linear by name, then by id", task("Linear", "ENG-1", 30), task("Linear", "ENG-2", 30, "linear"), true},
        {"id wins over the name", task("Agent", "a", 5, "server-a"), task("Agent", "b", 5, "server-b"), false},
        {"same id, other names", task("Tasks", "a", 5, "server-a"), task("Tasks (work)", "b", 5, "server-a"), true},
        {"empty id reads as the name", task("Asana", "a", 5, ""), task("Asana", "b", 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingInfo info;
        info.addSentTask("Ship it", c.earlier);
        info.addSentTask("Ship it", c.later);
        const auto& list = info.sentTasks.at("Ship it");
        if (c.replaced) {
            EXPECT_EQ(list, std::vector<SentTask>{c.later});
        } else {
            EXPECT_EQ(list, (std::vector<SentTask>{c.earlier, c.later}));
        }
    }
}

TEST(RecordingInfoSentTasks, TaskKeysAreSeparate) {
    RecordingInfo info;
    info.addSentTask("Ship it", task("Linear", "ENG-1", 30));
    info.addSentTask("Fix it", task("Linear", "ENG-2", 30));
    EXPECT_EQ(info.sentTasks.size(), 2u);
    EXPECT_EQ(info.sentTasks.at("Ship it").size(), 1u);
}

TEST(RecordingInfoSentTasks, TeamSentTasksAreKeptPerTeamRecordingInTheUserDefaults) {
    UserDefaults defaults;
    EXPECT_TRUE(RecordingInfo::teamSentTasks("ana/r1", defaults).empty());

    RecordingInfo::addTeamSentTask("ana/r1", {{"Ship it", task("Linear", "ENG-1", 30)}, {"Fix it", task("Jira", "J")}},
                                   defaults);
    RecordingInfo::addTeamSentTask("ana/r1", {{"Ship it", task("Linear", "ENG-9", 30, "linear")}}, defaults);
    RecordingInfo::addTeamSentTask("bo/r1", {{"Ship it", task("Asana", "A-1")}}, defaults);

    const auto tasks = RecordingInfo::teamSentTasks("ana/r1", defaults);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks.at("Ship it"), std::vector<SentTask>{task("Linear", "ENG-9", 30, "linear")});
    EXPECT_EQ(tasks.at("Fix it"), std::vector<SentTask>{task("Jira", "J")});
    EXPECT_EQ(RecordingInfo::teamSentTasks("bo/r1", defaults).at("Ship it").size(), 1u);

    const auto stored = defaults.value("handoff.sent.team");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("ana/r1").at("Fix it").at(0).at("target"), "Jira");
}

TEST(RecordingInfoSentTasks, AStoredValueOfAnotherShapeCountsAsNone) {
    UserDefaults defaults;
    defaults.set("handoff.sent.team", "not an object");
    EXPECT_TRUE(RecordingInfo::teamSentTasks("ana/r1", defaults).empty());

    defaults.set("handoff.sent.team", Json{{"ana/r1", {{"Ship it", "wrong"}}}, {"bo/r2", Json::object()}});
    EXPECT_TRUE(RecordingInfo::teamSentTasks("ana/r1", defaults).empty());
    RecordingInfo::addTeamSentTask("ana/r1", {{"Ship it", task("Linear", "ENG-1")}}, defaults);
    EXPECT_EQ(RecordingInfo::teamSentTasks("ana/r1", defaults).at("Ship it").size(), 1u);
    EXPECT_TRUE(defaults.value("handoff.sent.team")->contains("bo/r2")) << "other recordings stay";
}

} // namespace
} // namespace tovrin
