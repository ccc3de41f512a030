#include "OrvelCore/Notes/SummaryDocument.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Kind = SummaryDocument::Kind;
using Item = SummaryDocument::Item;

TEST(SummaryDocument, parsesAnEmptyTextAsAnEmptyDocument) {
    const auto document = SummaryDocument::parse("");
    EXPECT_EQ(document.title, "");
    EXPECT_TRUE(document.sections.empty());
    EXPECT_FALSE(document.template_);
}

TEST(SummaryDocument, keepsTitleAndTemplateLinesOutOfParagraphs) {
    const auto document =
        SummaryDocument::parse("# First\nIntro line\n<!-- template: meeting -->\nsecond line\n# Second");
    EXPECT_EQ(document.title, "Second");
    EXPECT_EQ(document.template_, "meeting");
    ASSERT_EQ(document.sections.size(), 1u);
    EXPECT_EQ(document.sections[0].title, "");
    EXPECT_EQ(document.sections[0].paragraphs, std::vector<std::string>{"Intro line second line"});
}

TEST(SummaryDocument, treatsMalformedHeadingsAsParagraphText) {
    const auto document = SummaryDocument::parse("## \n\n#### Deep\n\n#Tight");
    ASSERT_EQ(document.sections.size(), 1u);
    EXPECT_EQ(document.sections[0].paragraphs, (std::vector<std::string>{"##", "#### Deep", "#Tight"}));
}

TEST(SummaryDocument, trimsLinesByUnicodeWhiteSpaceAndKeepsOtherBytesAtTheirEnds) {
    struct Case {
        const char* markdown;
        const char* title;
        std::vector<std::string> paragraphs;
    };
    const Case cases[] = {
        {"#  Title\u00A0\n\u00A0Intro\u3000\n \tsecond\t", "Title", {"Intro second"}},
        {"first\r\nsecond", "", {"first\r second"}},
        {"\u00E9 first\nlast \u00FC\n\n\u2003", "", {"\u00E9 first last \u00FC"}},
        {"\xFF stray \nend \xC3", "", {"\xFF stray end \xC3"}},
        {"\u2028line\u2028", "", {"\u2028line\u2028"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markdown);
        const auto document = SummaryDocument::parse(c.markdown);
        EXPECT_EQ(document.title, c.title);
        ASSERT_EQ(document.sections.size(), 1u);
        EXPECT_EQ(document.sections[0].paragraphs, c.paragraphs);
    }
}

TEST(SummaryDocument, readsSectionKindsFromTitlesAndComments) {
    struct Case {
        const char* line;
        const char* title;
        std::optional<Kind> marker;
        Kind effective;
    };
    const Case cases[] = {
        {"## Action items", "Action items", std::nullopt, Kind::tasks},
        {"## Resumen:", "Resumen:", std::nullopt, Kind::summary},
        {"## Tasks <!-- bugs -->", "Tasks", Kind::bugs, Kind::bugs},
        {"## Anything <!-- other -->", "Anything", std::nullopt, Kind::other},
        {"## Anything <!-- nonsense -->", "Anything", std::nullopt, Kind::other},
        {"## Overview <!-- SUMMARY -->", "Overview", Kind::summary, Kind::summary},
        {"## Open Questions", "Open Questions", std::nullopt, Kind::questions},
        {"## Próximos pasos", "Próximos pasos", Kind::tasks, Kind::tasks},
        {"## Pro\xCC\x81ximos pasos", "Pro\xCC\x81ximos pasos", Kind::tasks, Kind::tasks},
        {"## Notes <!-- notes", "Notes", std::nullopt, Kind::notes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto document = SummaryDocument::parse(c.line);
        ASSERT_EQ(document.sections.size(), 1u);
        EXPECT_EQ(document.sections[0].title, c.title);
        EXPECT_EQ(document.sections[0].marker, c.marker);
        EXPECT_EQ(document.sections[0].effectiveKind(), c.effective);
    }
}

TEST(SummaryDocument, makesSubheadingsUnderNotesTopicsUntilAnotherKindAppears) {
    const auto document =
        SummaryDocument::parse("## Notes <!-- notes -->\n### Billing\n- a\n### Próximos pasos\n- b\n"
                               "### Later\n- c\n## Notas\n### Again <!-- topic -->\n### Questions <!-- questions -->");
    ASSERT_EQ(document.sections.size(), 7u);
    EXPECT_TRUE(document.sections[1].topic);
    EXPECT_FALSE(document.sections[1].marker);
    EXPECT_EQ(document.sections[1].effectiveKind(), Kind::topic);
    EXPECT_FALSE(document.sections[2].topic);
    EXPECT_EQ(document.sections[2].effectiveKind(), Kind::tasks);
    EXPECT_FALSE(document.sections[3].topic);
    EXPECT_EQ(document.sections[3].effectiveKind(), Kind::other);
    EXPECT_EQ(document.sections[4].effectiveKind(), Kind::notes);
    EXPECT_TRUE(document.sections[5].topic);
    EXPECT_FALSE(document.sections[6].topic);
    EXPECT_EQ(document.sections[6].effectiveKind(), Kind::questions);
}

TEST(SummaryDocument, cleansTaskItemsButLeavesOtherItemsAsWritten) {
    const std::string line = "1. **Send the proposal** (Lead) [2:10] <!-- owner: Lead; due: Friday -->";
    const auto tasks = SummaryDocument::parse("## Tasks\n" + line);
    ASSERT_EQ(tasks.sections.size(), 1u);
    ASSERT_EQ(tasks.sections[0].items.size(), 1u);
    const Item& task = tasks.sections[0].items[0];
    EXPECT_EQ(task.text, "Send the proposal");
    EXPECT_EQ(task.time, 130);
    EXPECT_EQ(task.level, 0);
    EXPECT_EQ(task.owner, "Lead");
    EXPECT_EQ(task.due, "Friday");
    EXPECT_TRUE(tasks.sections[0].numbered);
    EXPECT_EQ(task.byline(), "Lead · Friday");

    const auto notes = SummaryDocument::parse("## Notes\n" + line);
    EXPECT_EQ(notes.sections[0].items[0].text, "**Send the proposal** (Lead)");
}

TEST(SummaryDocument, mergesIndentedTaskLinesIntoDetails) {
    const auto document =
        SummaryDocument::parse("## Tasks <!-- tasks -->\n- Send the deck\n   - only if the client **agrees** [3:00]\n"
                               "   - and by noon\n## Bugs\n  - first nested\n - one space\n\t- tab");
    ASSERT_EQ(document.sections.size(), 2u);
    ASSERT_EQ(document.sections[0].items.size(), 1u);
    EXPECT_EQ(document.sections[0].items[0].detail, "only if the client agrees and by noon");
    const auto& bugs = document.sections[1].items;
    ASSERT_EQ(bugs.size(), 2u);
    EXPECT_EQ(bugs[0].text, "first nested");
    EXPECT_EQ(bugs[0].level, 1);
    EXPECT_EQ(bugs[1].text, "one space");
    EXPECT_EQ(bugs[1].level, 0);
    EXPECT_EQ(bugs[1].detail, "tab");
}

TEST(SummaryDocument, setsItemLevelsFromIndentation) {
    const auto document =
        SummaryDocument::parse("- top\n - one space\n\t- tab\n  - two spaces\n• bullet\n* star\n12. twelve");
    ASSERT_EQ(document.sections.size(), 1u);
    const auto& items = document.sections[0].items;
    ASSERT_EQ(items.size(), 7u);
    const int levels[] = {0, 0, 1, 1, 0, 0, 0};
    for (std::size_t index = 0; index < items.size(); ++index)
        EXPECT_EQ(items[index].level, levels[index]) << items[index].text;
    EXPECT_EQ(items[4].text, "bullet");
    EXPECT_EQ(items[6].text, "twelve");
    EXPECT_TRUE(document.sections[0].numbered);
}

TEST(SummaryDocument, recognisesListItems) {
    struct Case {
        const char* line;
        std::optional<std::string> text;
        bool numbered;
    };
    const Case cases[] = {
        {"- dash", "dash", false},       {"* star", "star", false},   {"• dot", "dot", false},
        {"3. three", "three", true},     {"٣. three", "three", true}, {"3) three", std::nullopt, false},
        {"+ plus", std::nullopt, false}, {"-", std::nullopt, false},  {"3.three", std::nullopt, false},
        {"12. twelve", "twelve", true},  {"1٣. mixed", "mixed", true}, {"12", std::nullopt, false},
        {"", std::nullopt, false},       {"Étape. one", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto item = SummaryDocument::listItem(c.line);
        ASSERT_EQ(item.has_value(), c.text.has_value());
        if (!item) continue;
        EXPECT_EQ(item->text, *c.text);
        EXPECT_EQ(item->numbered, c.numbered);
    }
}

TEST(SummaryDocument, readsOwnerAndDueComments) {
    struct Case {
        const char* text;
        const char* rest;
        std::optional<std::string> owner;
        std::optional<std::string> due;
    };
    const Case cases[] = {
        {"Ship <!-- owner: N/A; due: none -->", "Ship", std::nullopt, std::nullopt},
        {"Ship <!-- owner: Lead | due: mañana -->", "Ship", "Lead", "mañana"},
        {"Ship <!-- OWNER : Ana ; ; due: -->", "Ship", "Ana", std::nullopt},
        {"Ship <!-- owner: A; owner: B; note: x -->", "Ship", "B", std::nullopt},
        {"Ship <!-- owner: A", "Ship <!-- owner: A", std::nullopt, std::nullopt},
        {"Ship  it <!-- due: May --> <!-- owner: Z -->", "Ship it <!-- owner: Z -->", std::nullopt, "May"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = SummaryDocument::ownerAndDue(c.text);
        EXPECT_EQ(result.text, c.rest);
        EXPECT_EQ(result.owner, c.owner);
        EXPECT_EQ(result.due, c.due);
    }
}

TEST(SummaryDocument, takesTheLastTimeStampOfAnItem) {
    struct Case {
        const char* text;
        const char* rest;
        std::optional<double> time;
    };
    const Case cases[] = {
        {"Ship it [1:02:03].", "Ship it.", 3723},
        {"Ship it, [0:05]", "Ship it", 5},
        {"From [0:01] to [0:09]", "From [0:01] to", 9},
        {"No stamp", "No stamp", std::nullopt},
        {"Odd [123:45]", "Odd [123:45]", std::nullopt},
        {"Mark [1:2:34]", "Mark", 3754},
        {"Too many [1:02:03:04]", "Too many [1:02:03:04]", std::nullopt},
        {"Short [0:5]", "Short [0:5]", std::nullopt},
        {"[0:10] then [x]", "then [x]", 10},
        {"[[1:02]]", "[]", 62},
        {"Nested [1:0[2:03]", "Nested [1:0", 123},
        {"Caf\u00E9 [1:05]", "Caf\u00E9", 65},
        {"Caf\u00E9 [1:5]", "Caf\u00E9 [1:5]", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = SummaryDocument::timestamp(c.text);
        EXPECT_EQ(result.text, c.rest);
        EXPECT_EQ(result.time, c.time);
    }
}

TEST(SummaryDocument, dropsTheOwnerFromATaskTextOnlyWhenItNamesTheOwner) {
    struct Case {
        const char* text;
        std::optional<std::string> owner;
        const char* expected;
    };
    const Case cases[] = {
        {"Send the deck (Lead)", "Lead Designer", "Send the deck"},
        {"Send the deck (lead designer)", "Lead", "Send the deck"},
        {"Send the deck (Ana)", "ana", "Send the deck"},
        {"Send the deck (Ana)", "Bob", "Send the deck (Ana)"},
        {"Send the deck (Ana)", std::nullopt, "Send the deck (Ana)"},
        {"__Send__ **the deck**", std::nullopt, "Send the deck"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SummaryDocument::taskText(c.text, c.owner), c.expected);
    }
}

TEST(SummaryDocument, readsCommentValues) {
    EXPECT_EQ(SummaryDocument::commentValue("<!-- template: meeting -->", "template"), "meeting");
    EXPECT_EQ(SummaryDocument::commentValue("<!--Template:bug-->", "template"), "bug");
    EXPECT_FALSE(SummaryDocument::commentValue("<!-- template: -->", "template"));
    EXPECT_FALSE(SummaryDocument::commentValue("<!-- owner: Ana -->", "template"));
    EXPECT_FALSE(SummaryDocument::commentValue("<!-->", "template"));
    EXPECT_FALSE(SummaryDocument::commentValue("x <!-- template: a -->", "template"));
}

TEST(SummaryDocument, recognisesPlaceholdersInSeveralLanguages) {
    for (const char* text : {"None.", " ninguna ", "N/A", "...", "", "Sin responsable definido", "NADA A REGISTAR",
                             "\tNone.\n", "NINGUNA\u00A0"})
        EXPECT_TRUE(SummaryDocument::isPlaceholder(text)) << text;
    for (const char* text : {"Nobody", "n/a yet", "none of it", "None . ", "Sin responsable definido todav\u00EDa"})
        EXPECT_FALSE(SummaryDocument::isPlaceholder(text)) << text;
}

TEST(SummaryDocument, listsTasksFromTaskSectionsOrTheFirstNumberedList) {
    const auto marked =
        SummaryDocument::parse("## Tasks <!-- tasks -->\n1. Call Ana\n2. None.\n## Bugs\n- Crash on start");
    const auto tasks = SummaryDocument::taskSections(marked.sections);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].first.text, "Call Ana");
    EXPECT_EQ(tasks[0].second, Kind::tasks);
    EXPECT_EQ(tasks[1].first.text, "Crash on start");
    EXPECT_EQ(tasks[1].second, Kind::bugs);

    const auto unmarked = SummaryDocument::parse("## Plan\n1. First\n2. Second\n## Other\n1. Third");
    const auto fallback = SummaryDocument::taskSections(unmarked.sections);
    ASSERT_EQ(fallback.size(), 2u);
    EXPECT_EQ(fallback[1].first.text, "Second");

    const auto withMarker = SummaryDocument::parse("## Plan\n1. First\n## Notes <!-- notes -->");
    EXPECT_TRUE(SummaryDocument::taskSections(withMarker.sections).empty());
}

TEST(SummaryDocument, listsTheSameTasksWithoutKeepingParagraphs) {
    const char* cases[] = {
        "Intro before any heading\n1. First step\n2. Second step",
        "Only a paragraph\nover two lines",
        "## Notes\nText\n1. Numbered in the notes\n## Other\n2. Later",
        ("## Tasks <!-- tasks -->\nA paragraph\n- Call Ana [0:10] <!-- owner: Ana -->\n\n  - nested detail\nMore text\n"
         "- None.\n## Bugs\n- Crash"), // one case over two lines
        "## Summary <!-- summary -->\nWords\n### A topic\n- Not a task\n## Next steps\n- Ship it",
        "",
    };
    for (const char* markdown : cases) {
        SCOPED_TRACE(markdown);
        EXPECT_EQ(SummaryDocument::tasks(markdown), SummaryDocument::taskSections(SummaryDocument::parse(markdown).sections));
    }
}

TEST(SummaryDocument, findsTheSummaryText) {
    EXPECT_EQ(SummaryDocument::summaryText(SummaryDocument::parse("# T\n## Overview\nOne.\n\nNinguna.\n\nTwo.")),
              "One.\n\nTwo.");
    EXPECT_EQ(SummaryDocument::summaryText(SummaryDocument::parse("Before any heading.\n## Notes\nx")),
              "Before any heading.");
    EXPECT_FALSE(SummaryDocument::summaryText(SummaryDocument::parse("## Resumen\nNinguna.")));
    EXPECT_FALSE(SummaryDocument::summaryText(SummaryDocument::parse("## Notes\nSome notes")));
}

TEST(SummaryDocument, tellsWhetherNotesExist) {
    EXPECT_TRUE(SummaryDocument::hasNotes(SummaryDocument::parse("## Notas\n- x")));
    EXPECT_TRUE(SummaryDocument::hasNotes(SummaryDocument::parse("## Anything <!-- topic -->")));
    EXPECT_FALSE(SummaryDocument::hasNotes(SummaryDocument::parse("## Tasks\n- x")));
}

TEST(SummaryDocumentHighlights, findsSubstanceAndNoteTexts) {
    struct Case {
        const char* name;
        const char* markdown;
        bool substance;
        std::set<std::string> notes;
    };
    const Case cases[] = {
        {"placeholder decision", "## Decisions <!-- decisions -->\n- None.", false, {}},
        {"real decision", "## Decisions <!-- decisions -->\n- Ship Friday", true, {}},
        {"overview", "## Overview\nWe met.", true, {}},
        {"tasks", "## Tasks\n- Call Ana", true, {}},
        {"topics and notes",
         "## Notes\n- Same\n### Billing\n- Same\n- Other\n## Tasks\n- Call Ana",
         true,
         {"Same", "Other"}},
        {"other sections", "## Random\n- Kept\n## Steps\n- Not kept", false, {"Kept"}},
        {"no sections", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto highlights = SummaryDocument::highlights(SummaryDocument::parse(c.markdown));
        EXPECT_EQ(highlights.hasSubstance, c.substance);
        EXPECT_EQ(highlights.noteTexts, c.notes);
    }
}

TEST(SummaryDocumentNormalization, cleansPlaceholderOwnersFromTaskLines) {
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"placeholder with due", "## Tasks <!-- tasks -->\n- Send the deck (unassigned) <!-- due: Friday -->",
         "## Tasks <!-- tasks -->\n- Send the deck <!-- due: Friday -->"},
        {"numbered placeholder", "## Tasks\n1. Send the deck (N/A)", "## Tasks\n1. Send the deck "},
        {"owner none", "## Tasks\n- Send the deck <!-- owner: none; due: Friday -->",
         "## Tasks\n- Send the deck <!-- due: Friday -->"},
        {"owner unknown alone", "## Tasks\n- Send the deck <!-- owner: unknown -->", "## Tasks\n- Send the deck"},
        {"kept owner", "## Tasks\n- Send <!-- owner: Ana -->", "## Tasks\n- Send <!-- owner: Ana -->"},
        {"indented", "## Tasks\n   - Send the deck (Owner Unknown) <!-- owner: none -->",
         "## Tasks\n   - Send the deck"},
        {"notes untouched", "## Notes <!-- notes -->\n- Send the deck (N/A) <!-- owner: none -->",
         "## Notes <!-- notes -->\n- Send the deck (N/A) <!-- owner: none -->"},
        {"sub-heading ends tasks", "## Tasks\n### Ana\n- Send (N/A)", "## Tasks\n### Ana\n- Send (N/A)"},
        {"non-item line", "## Tasks\nSend (N/A)", "## Tasks\nSend (N/A)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SummaryDocument::cleanTaskOwners(c.input), c.expected);
    }
}

TEST(SummaryDocumentNormalization, localizesCanonicalHeadings) {
    const std::string english =
        "## Tasks <!-- tasks -->\n## Overview <!-- summary -->\n## Tasks\n### Tasks <!-- tasks -->\n"
        "## Tasks <!-- tasks --> ";
    const std::string spanish = "## Próximos pasos <!-- tasks -->\n## Resumen <!-- summary -->\n## Tasks\n"
                                "### Tasks <!-- tasks -->\n## Tasks <!-- tasks --> ";
    EXPECT_EQ(SummaryDocument::localizeHeadings(english, "es-ES"), spanish);
    EXPECT_EQ(SummaryDocument::localizeHeadings("## Resumen <!-- summary -->", "en"), "## Overview <!-- summary -->");
    EXPECT_EQ(SummaryDocument::localizeHeadings("## Resumen <!-- summary -->", "EN-gb"),
              "## Overview <!-- summary -->");
    EXPECT_EQ(SummaryDocument::localizeHeadings(english, "fr"), english);
    EXPECT_EQ(SummaryDocument::localizeHeadings(english, std::nullopt), english);
}

TEST(SummaryDocumentNormalization, splitsSharedTimeStampBrackets) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"a [1:23, 4:56] b", "a [1:23], [4:56] b"},
        {"[1:23,4:56,1:02:03]", "[1:23], [4:56], [1:02:03]"},
        {"[1:23]", "[1:23]"},
        {"é [0:01,0:02] ü [0:03, 0:04]", "é [0:01], [0:02] ü [0:03], [0:04]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(SummaryDocument::localizeHeadings(c.input, std::nullopt), c.expected);
    }
}

} // namespace
} // namespace tovrin
