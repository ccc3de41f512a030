#include "OrvelCore/Notes/NoteTemplate.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using ID = NoteTemplate::ID;
using Others = std::optional<std::vector<std::string>>;

TEST(NoteTemplates, usesTrimmedEditsAndIgnoresBlankOnes) {
    const NoteTemplates templates{{{"meeting", " \n\t "}, {"bug", "\n\nMy bug guidance\n"}}};
    EXPECT_EQ(templates.templateFor(ID::meeting).guidance, NoteTemplate::defaultGuidance(ID::meeting));
    EXPECT_EQ(templates.templateFor(ID::bug).guidance, "My bug guidance");
    EXPECT_EQ(templates.templateFor(ID::custom).guidance, "");
}

TEST(NoteTemplates, listsTheTemplatesThatHaveGuidance) {
    auto ids = [](const std::vector<NoteTemplate>& list) {
        std::vector<ID> result;
        for (const auto& entry : list)
            result.push_back(entry.id);
        return result;
    };
    EXPECT_EQ(ids(NoteTemplates{}.all()),
              (std::vector<ID>{ID::meeting, ID::note, ID::review, ID::bug, ID::walkthrough}));
    EXPECT_EQ(ids(NoteTemplates{{{"custom", "Mine"}}}.all()),
              (std::vector<ID>{ID::meeting, ID::note, ID::review, ID::bug, ID::walkthrough, ID::custom}));
}

TEST(NoteTemplates, keepsTheBuiltInGuidanceWordForWord) {
    EXPECT_EQ(NoteTemplate::defaultGuidance(ID::note),
              "One person's own spoken notes: an idea, a plan or a reminder said aloud. One topic per subject, in the "
              "order it came up, with a heading that names it (\"Names for each recording mode\"). Bullets keep the "
              "person's own ideas, proposals and doubts, short and concrete, as they would write them down, never as a "
              "report about them. Tasks are plain imperatives (\"Decide whether…\") with no owner.");
    EXPECT_EQ(NoteTemplate::defaultGuidance(ID::walkthrough),
              "Someone showing how something is done. One topic per stage of the process; bullets are the steps in "
              "order, with the exact screen, menu, field or value in sub-bullets.");
    EXPECT_EQ(NoteTemplate::title(ID::review), "App or design review");
}

TEST(NoteTemplates, readsIdentifiersExactly) {
    EXPECT_EQ(fromRawValue<ID>("meeting"), ID::meeting);
    EXPECT_FALSE(fromRawValue<ID>("Meeting"));
}

TEST(NoteTemplates, choosesATemplateAutomatically) {
    struct Case {
        const char* name;
        std::optional<std::string> bundleID;
        bool isAudio;
        std::optional<std::string> me;
        Others others;
        std::optional<ID> expected;
    };
    const Case cases[] = {
        {"teams prefix, one voice", "com.microsoft.teams.beta", false, "Me", std::vector<std::string>{}, ID::meeting},
        {"zoom prefix", "us.zoom.something", false, std::nullopt, std::nullopt, ID::meeting},
        {"zoom on Linux", "zoom", false, std::nullopt, std::nullopt, ID::meeting},
        {"screen, recorder alone", std::nullopt, false, "Me", std::vector<std::string>{}, std::nullopt},
        {"audio, recorder alone", std::nullopt, true, "Me", std::vector<std::string>{}, ID::note},
        {"no speaker list", "com.apple.Safari", true, "Me", std::nullopt, std::nullopt},
        {"two others", std::nullopt, false, std::nullopt, std::vector<std::string>{"A", "B"}, ID::meeting},
        {"one other", std::nullopt, false, std::nullopt, std::vector<std::string>{"A"}, std::nullopt},
        {"recorder and one other", std::nullopt, true, "Me", std::vector<std::string>{"A"}, ID::meeting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoteTemplate::automatic(c.bundleID, c.isAudio, c.me, c.others), c.expected);
    }
}

TEST(NoteTemplates, choosesTheNamedTemplateOnlyWithGuidanceElseTheAutomaticOne) {
    const NoteTemplates templates{{{"bug", "  Steps first. "}, {"review", "   "}}};
    const auto aloneOnAudio = [&](std::optional<std::string> named) {
        return templates.chosen(named, std::nullopt, true, "Me", std::vector<std::string>{});
    };
    EXPECT_EQ(aloneOnAudio("bug"), (NoteTemplate{ID::bug, "Steps first."}));
    EXPECT_EQ(aloneOnAudio("walkthrough"), templates.templateFor(ID::walkthrough));
    EXPECT_EQ(aloneOnAudio("custom")->id, ID::note) << "custom has no guidance of its own";
    EXPECT_EQ(aloneOnAudio("review")->id, ID::review) << "a blank edit keeps the built-in guidance";
    EXPECT_EQ(aloneOnAudio("Bug")->id, ID::note);
    EXPECT_EQ(aloneOnAudio(std::nullopt)->id, ID::note);
    EXPECT_FALSE(templates.chosen(std::nullopt, std::nullopt, false, "Me", std::vector<std::string>{}));
}

TEST(NoteTemplates, tellsConversationsApart) {
    struct Case {
        const char* name;
        std::optional<ID> template_;
        std::optional<std::string> bundleID;
        Others others;
        bool expected;
    };
    const Case cases[] = {
        {"meeting, no list, not a call", ID::meeting, "com.apple.Safari", std::nullopt, false},
        {"meeting, no list, a call", ID::meeting, "us.zoom.xos", std::nullopt, true},
        {"meeting with others", ID::meeting, std::nullopt, std::vector<std::string>{"A"}, true},
        {"meeting, nobody else", ID::meeting, "us.zoom.xos", std::vector<std::string>{}, false},
        {"bug from a call, nobody else", ID::bug, "us.zoom.xos", std::vector<std::string>{}, false},
        {"bug from a call with others", ID::bug, "us.zoom.xos", std::vector<std::string>{"A"}, true},
        {"no template, a call, no list", std::nullopt, "com.hnc.Discord", std::nullopt, true},
        {"no template, not a call", std::nullopt, std::nullopt, std::vector<std::string>{"A"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoteTemplate::isConversation(c.template_, c.bundleID, c.others), c.expected);
    }
}

} // namespace
} // namespace tovrin
