#include "OrvelCore/Tasks/TaskDraft.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Tasks/TaskTargetError.hpp"

namespace tovrin {
namespace {

HandoffContext weeklySync() {
    HandoffContext context;
    context.id = "2026-12-01-weekly";
    context.title = "Weekly sync";
    context.duration = 1805;
    context.source = "Zoom";
    context.transcript = {{10, "We start.", std::nullopt}, {70, "Ship the export by Friday.", "Ana"},
                          {100, "Later words.", std::nullopt}};
    return context;
}

TEST(TaskDraft, shortTitleKeepsAFirstLineOf120CharactersAndCutsALongerOne) {
    const std::string exact(120, 'a');
    EXPECT_EQ(TaskDraft::shortTitle(exact + "\nmore"), exact);
    const std::string longer = std::string(118, 'b') + " c" + "d";
    const std::string title = TaskDraft::shortTitle(longer);
    EXPECT_EQ(title, std::string(118, 'b') + "\u2026");
    EXPECT_LE(Unicode::characterCount(title), 120u);
    EXPECT_EQ(TaskDraft::shortTitle("first\u2028second"), "first");
}

TEST(TaskDraft, aTimedTaskGetsItsMomentLabelLinkAndQuote) {
    HandoffTask task{"Ship the export\nwith the zip", 75, SummaryDocument::Kind::bugs, false, std::nullopt, std::nullopt};
    const TaskDraft draft = TaskDraft::make(task, weeklySync());
    EXPECT_EQ(draft.title, "Ship the export");
    EXPECT_EQ(draft.longText, "Ship the export\nwith the zip");
    EXPECT_EQ(draft.kind, SummaryDocument::Kind::bugs);
    EXPECT_EQ(draft.linkLabel, "1:15 in Weekly sync");
    EXPECT_EQ(draft.link, "tovrin://recordings/open?id=2026-12-01-weekly&t=75");
    EXPECT_EQ(draft.quote, "Ship the export by Friday.");
    EXPECT_EQ(draft.from.rfind("From a recording of ", 0), 0u);
    EXPECT_NE(draft.from.find(" \u00B7 30:05 \u00B7 Zoom."), std::string::npos);
    EXPECT_FALSE(draft.evidence);
}

TEST(TaskDraft, anUntimedOneLineTaskHasNoQuoteNoLongTextAndATimelessLink) {
    HandoffContext context = weeklySync();
    context.team = true;
    context.id = "ana/rec 1";
    const TaskDraft draft = TaskDraft::make({"Send notes", std::nullopt, SummaryDocument::Kind::tasks, false, {}, {}}, context);
    EXPECT_EQ(draft.linkLabel, "Weekly sync");
    EXPECT_FALSE(draft.longText);
    EXPECT_FALSE(draft.quote);
    EXPECT_EQ(draft.link, "tovrin://recordings/open?id=ana/rec%201&team=1");
}

TEST(TaskDraft, theQuoteFallsBackToTheFirstParagraphAndTheSummaryToItsFirstParagraph) {
    HandoffContext context = weeklySync();
    context.document = SummaryDocument::parse("## Summary\n\n" + std::string(690, 'w') + " end.\n\nSecond paragraph.\n");
    const TaskDraft draft = TaskDraft::make({"Early", 2, SummaryDocument::Kind::tasks, false, {}, {}}, context);
    EXPECT_EQ(draft.quote, "We start.");
    ASSERT_TRUE(draft.summary);
    EXPECT_EQ(Unicode::characterCount(*draft.summary), 601u);
    EXPECT_EQ(draft.summary->find("Second"), std::string::npos);
    context.transcript.clear();
    EXPECT_FALSE(TaskDraft::make({"Early", 2, SummaryDocument::Kind::tasks, false, {}, {}}, context).quote);
}

TEST(TaskDraft, markdownHasOnlyThePartsTheDraftHolds) {
    TaskDraft draft;
    draft.linkLabel = "Weekly sync";
    draft.link = "tovrin://recordings/open?id=r";
    draft.from = "From a recording of Mon 1 Dec.";
    EXPECT_EQ(draft.markdown(), "[Weekly sync](tovrin://recordings/open?id=r)\n\nFrom a recording of Mon 1 Dec.\n");
    draft.longText = "Long";
    draft.quote = "Said";
    draft.summary = "Short";
    EXPECT_EQ(draft.markdown(), "Long\n\n[Weekly sync](tovrin://recordings/open?id=r)\n\n> Said\n\n**Summary**: Short\n\n"
                                "From a recording of Mon 1 Dec.\n");
}

TEST(WebLinks, findsHttpLinksInOrderAndLeavesOtherSchemesOut) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {"https then ftp", "See https://x.example/a and ftp://files.example/b", {"https://x.example/a"}},
        {"no links", "nothing here", {}},
        {"trailing punctuation", "Open (https://x.example/t/ENG-1).", {"https://x.example/t/ENG-1"}},
        {"bare www host", "at www.example.org, then http://a.example", {"http://www.example.org", "http://a.example"}},
        {"glued scheme", "xhttps://evil.example", {}},
        {"loopback", "http://localhost:8080/mcp", {"http://localhost:8080/mcp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(webLinks(c.text), c.links);
    }
}

TEST(TaskTargetError, eachCaseShowsItsSentence) {
    EXPECT_EQ(TaskTargetError::notConnected("Jira").userMessage(), "Connect Jira in Settings first");
    EXPECT_EQ(TaskTargetError::rejected("Asana: bad").userMessage(), "Asana: bad");
    EXPECT_EQ(TaskTargetError::expired("Linear").userMessage(), "Linear refused the token: reconnect it in Settings");
    EXPECT_EQ(TaskTargetError::forbidden("Notion", "No access").userMessage(), "No access");
    EXPECT_EQ(TaskTargetError::noAnswer().userMessage(), "The tool didn\u2019t answer");
}

} // namespace
} // namespace tovrin
