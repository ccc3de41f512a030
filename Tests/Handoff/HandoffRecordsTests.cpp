#include "OrvelCore/Handoff/HandoffContext.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

using Kind = SummaryDocument::Kind;
using Link = RecordingURLHandler::RecordingLink;

TEST(HandoffRecordingLink, buildsTheQueryInItsFixedOrder) {
    struct Case {
        const char* id;
        std::optional<double> time;
        bool team;
        const char* link;
    };
    const Case cases[] = {
        {"abc", std::nullopt, false, "tovrin://recordings/open?id=abc"},
        {"abc", 95.9, false, "tovrin://recordings/open?id=abc&t=95"},
        {"abc", 95.9, true, "tovrin://recordings/open?id=abc&team=1&t=95"},
        {"ana/abc", std::nullopt, true, "tovrin://recordings/open?id=ana/abc&team=1"},
        {"abc", 0.4, false, "tovrin://recordings/open?id=abc&t=0"},
        {"a b&c=d#e", std::nullopt, false, "tovrin://recordings/open?id=a%20b%26c%3Dd%23e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(Handoff::recordingLink(c.id, c.time, c.team), c.link);
    }
}

TEST(HandoffRecordingLink, everyBuiltLinkParsesBackToItsIdWholeSecondsAndTeamFlag) {
    const char* ids[] = {"2026-12-01 10.00.00", "ana/rec 1", "plus+sign", "a&b=c", "caf\u00e9 \u2014 \U0001F600", "100%", "q?x#y"};
    for (const char* id : ids) {
        for (const bool team : {false, true}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(Handoff::parseRecordingLink(Handoff::recordingLink(id, 65.7, team)), (Link{id, 65.0, team}));
            EXPECT_EQ(Handoff::parseRecordingLink(Handoff::recordingLink(id, std::nullopt, team)), (Link{id, std::nullopt, team}));
        }
    }
}

TEST(HandoffRecordingLink, parsingTakesOnlyRecordingLinksAndDropsABadTimeAlone) {
    struct Case {
        const char* url;
        std::optional<Link> expected;
    };
    const Case cases[] = {
        {"TOVRIN://recordings/open?id=a", Link{"a", std::nullopt, false}},
        {"orvel-codex://recordings/open?id=a&t=3", Link{"a", 3.0, false}},
        {"tovrin://Recordings/open?id=a", std::nullopt},
        {"tovrin://recordings/open/?id=a", std::nullopt},
        {"tovrin://recordings/open?id=", std::nullopt},
        {"tovrin://recordings/open?t=5", std::nullopt},
        {"tovrin://recordings/open?id=a&t=-3", Link{"a", std::nullopt, false}},
        {"tovrin://recordings/open?id=a&t=1e6", Link{"a", std::nullopt, false}},
        {"tovrin://recordings/open?id=a&t=abc", Link{"a", std::nullopt, false}},
        {"tovrin://recordings/open?id=a&t=inf", Link{"a", std::nullopt, false}},
        {"tovrin://recordings/open?id=a&t=%205", Link{"a", std::nullopt, false}},
        {"tovrin://recordings/open?id=a&t=12.5", Link{"a", 12.5, false}},
        {"tovrin://recordings/open?id=a&team=true", Link{"a", std::nullopt, false}},
        {"tovrin://recordings/open?id=first&id=second", Link{"first", std::nullopt, false}},
        {"not a url", std::nullopt},
        {"https://recordings/open?id=a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Handoff::parseRecordingLink(c.url), c.expected);
    }
}

TEST(HandoffContext, momentKeysEndInTheWholeSecondsOrTheBarAlone) {
    EXPECT_EQ(HandoffContext::momentKey("abc", 95.4), "abc|95");
    EXPECT_EQ(HandoffContext::momentKey("abc", 0.4), "abc|0");
    EXPECT_EQ(HandoffContext::momentKey("abc", std::nullopt), "abc|");
}

// A task's moment is read from the recording's file, whatever number stands there.
TEST(HandoffContext, aMomentReadFromAFileBecomesWholeSecondsWithinRange) {
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double time;
        const char* link;
        const char* key;
    };
    const Case cases[] = {
        {"NaN", std::nan(""), "tovrin://recordings/open?id=abc", "abc|"},
        {"infinity", infinity, "tovrin://recordings/open?id=abc", "abc|"},
        {"minus infinity", -infinity, "tovrin://recordings/open?id=abc", "abc|"},
        {"1e300", 1e300, "tovrin://recordings/open?id=abc&t=9223372036854775807", "abc|9223372036854775807"},
        {"2^63", 9223372036854775808.0, "tovrin://recordings/open?id=abc&t=9223372036854775807",
         "abc|9223372036854775807"},
        {"minus one", -1.0, "tovrin://recordings/open?id=abc&t=0", "abc|-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Handoff::recordingLink("abc", c.time, false), c.link);
        EXPECT_EQ(HandoffContext::momentKey("abc", c.time), c.key);
    }
}

TEST(HandoffContext, sentMomentsKeepOnlyTimedSendingsOfKnownKindsUnderTheirTargetKeys) {
    using Sent = RecordingInfo::SentTask;
    const RecordingInfo::SentTasks sent{
        {"a|10",
         {Sent{.target = "Linear", .title = "ENG-1", .kind = "tasks", .time = 10},
          Sent{.target = "linear ", .title = "x", .kind = "tasks", .time = 10},
          Sent{.target = "LINEAR", .title = "x", .kind = "bugs", .time = 11}}},
        {"b|20",
         {Sent{.target = "GitHub", .title = "#4", .targetID = "server-7", .kind = "bugs", .time = 20},
          Sent{.target = "Jira", .title = "x", .kind = "Tasks", .time = 20},
          Sent{.target = "Jira", .title = "x", .kind = "tasks"},
          Sent{.target = "Jira", .title = "x", .time = 20},
          Sent{.target = "Jira", .title = "x", .kind = "other", .time = 21}}},
    };
    const std::vector<HandoffContext::SentMoment> expected{
        {Kind::tasks, 10, "linear"}, {Kind::tasks, 10, "linear "}, {Kind::bugs, 11, "LINEAR"},
        {Kind::bugs, 20, "server-7"}, {Kind::other, 21, "Jira"},
    };
    EXPECT_EQ(HandoffContext::sentMomentsFrom(sent), expected);
    const std::map<std::string, std::set<std::string>> targets{{"a|10", {"linear", "linear ", "LINEAR"}},
                                                               {"b|20", {"server-7", "Jira"}}};
    EXPECT_EQ(HandoffContext::sentTargets(sent), targets);
}

TEST(HandoffContext, tasksCarryTheirKindDoneMarkCardAndAssignment) {
    HandoffContext context;
    context.document = SummaryDocument::parse("## Tasks <!-- tasks -->\n"
                                              "1. **Send the deck** [1:05] <!-- owner: Ana; due: Friday -->\n"
                                              "2. **Book the room** <!-- owner: Bo -->\n"
                                              "3. **Ship it** <!-- due: Monday -->\n"
                                              "4. **Tidy up**\n"
                                              "5. None.\n"
                                              "## Bugs <!-- bugs -->\n"
                                              "- **Export crashes** [2:00]\n");
    context.done = {"Book the room"};
    context.evidence = {{"Export crashes", "/tmp/cards/export.png"}};
    const std::vector<HandoffTask> expected{
        {"Send the deck", 65, Kind::tasks, false, std::nullopt, "Ana \u00B7 Friday"},
        {"Book the room", std::nullopt, Kind::tasks, true, std::nullopt, "Bo"},
        {"Ship it", std::nullopt, Kind::tasks, false, std::nullopt, "Monday"},
        {"Tidy up", std::nullopt, Kind::tasks, false, std::nullopt, std::nullopt},
        {"Export crashes", 120, Kind::bugs, false, std::filesystem::path("/tmp/cards/export.png"), std::nullopt},
    };
    EXPECT_EQ(context.tasks(), expected);
}

TEST(Handoff, shortenedCutsAtTheLastSpaceAndTrimsPunctuation) {
    const std::string exact(600, 'a');
    EXPECT_EQ(Handoff::shortened(exact, 600), exact);
    const std::string noSpaces = "." + std::string(699, 'b');
    EXPECT_EQ(Handoff::shortened(noSpaces, 600), std::string(599, 'b') + "\u2026");
    EXPECT_EQ(Handoff::shortened("One two, three four", 12), "One two\u2026");
    EXPECT_EQ(Handoff::shortened("\u00e9\u00e9\u00e9 \u00e9\u00e9", 4), "\u00e9\u00e9\u00e9\u2026");
}

TEST(Handoff, quoteStartsAtTheLastParagraphBeforeTheMomentOrAtTheFirst) {
    const std::vector<TranscriptDocument::Paragraph> paragraphs{
        {45, "first", std::nullopt}, {60, "second", "Ana"}, {70, "third", std::nullopt}, {90, "fourth", std::nullopt}};
    const auto texts = [&](std::optional<double> time, std::size_t limit) {
        std::vector<std::string> result;
        for (const auto& paragraph : Handoff::quote(time, paragraphs, limit, 20)) result.push_back(paragraph.text);
        return result;
    };
    EXPECT_EQ(texts(30, 1), std::vector<std::string>{"first"});
    EXPECT_EQ(texts(59.5, 3), (std::vector<std::string>{"second", "third"}));
    EXPECT_EQ(texts(70, 3), (std::vector<std::string>{"third", "fourth"}));
    EXPECT_TRUE(texts(std::nullopt, 3).empty());
    EXPECT_TRUE(Handoff::quote(10, {}, 3, 20).empty());
}

TEST(HandoffAgent, rawValuesMatchExactly) {
    EXPECT_EQ(allCases<Handoff::Agent>(), (std::array{Handoff::Agent::claude, Handoff::Agent::codex}));
    EXPECT_EQ(fromRawValue<Handoff::Agent>("codex"), Handoff::Agent::codex);
    EXPECT_FALSE(fromRawValue<Handoff::Agent>("Claude"));
}

} // namespace
} // namespace tovrin
