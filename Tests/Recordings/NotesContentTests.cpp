#include "OrvelCore/Recordings/NotesContent.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Kind = SummaryDocument::Kind;
using Section = SummaryDocument::Section;

Section section(std::string title, std::vector<std::string> texts, std::optional<Kind> marker = std::nullopt,
                bool topic = false, bool numbered = false) {
    Section made;
    made.title = std::move(title);
    for (auto& text : texts) made.items.push_back({.text = std::move(text)});
    made.marker = marker;
    made.topic = topic;
    made.numbered = numbered;
    return made;
}

TEST(NotesContentTest, placeholderItemsDoNotMakeASectionReal) {
    const struct {
        const char* name;
        std::vector<std::string> items;
        bool real;
    } cases[] = {
        {"no items", {}, false},
        {"none with a full stop and n/a", {"None.", "N/A"}, false},
        {"n/a with spaces and a capital nada", {"  n/a  ", "Nada"}, false},
        {"empty, blank and only full stops", {"", "   ", "...", " .. "}, false},
        {"a placeholder then a real item", {"ninguno", "Ship the beta"}, true},
        {"a real item then a placeholder", {"Ship the beta", "none"}, true},
        {"the space before the full stop survives", {"none ."}, true},
        {"full stops with a space between them", {". ."}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasRealItems(section("Tasks", c.items)), c.real);
    }
}

TEST(NotesContentTest, onlyCountedKindsGiveTheCardsContent) {
    const struct {
        const char* name;
        std::vector<Section> sections;
        bool content;
    } cases[] = {
        {"no sections", {}, false},
        {"a task", {section("Tasks", {"Send the deck"})}, true},
        {"one real question is enough", {section("Summary", {"Long talk"}), section("Open questions", {"Who pays?"})}, true},
        {"placeholders only", {section("Tasks", {"None."}), section("Decisions", {"n/a"})}, false},
        {"marked summary and notes only",
         {section("Summary", {"A", "B"}, Kind::summary), section("Notes", {"C"}, Kind::notes)},
         false},
        {"a topic titled like tasks is never counted", {section("Tasks", {"Real"}, std::nullopt, true)}, false},
        {"a marker wins over the title", {section("Notes", {"Decided X"}, Kind::decisions)}, true},
        {"unmarked numbered list picked as tasks",
         {section("Summary", {"Talked"}), section("Plan", {"Book rooms"}, std::nullopt, false, true)},
         true},
        {"the same list with a marker elsewhere",
         {section("Summary", {"Talked"}, Kind::summary), section("Plan", {"Book rooms"}, std::nullopt, false, true)},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasCardContent(c.sections), c.content);
    }
}

TEST(NotesContentTest, theSentTasksCaptionNamesEachDestinationWithShortKeys) {
    using Sent = RecordingInfo::SentTask;
    EXPECT_FALSE(sentTasksLabel({}));
    const struct {
        const char* name;
        std::vector<Sent> sent;
        std::string label;
    } cases[] = {
        {"sixteen characters", {{.target = "Linear", .title = "ABCDEFGHIJKLMNOP"}}, "In Linear \u00B7 ABCDEFGHIJKLMNOP"},
        {"seventeen characters", {{.target = "Linear", .title = "ABCDEFGHIJKLMNOPQ"}}, "In Linear"},
        {"a space", {{.target = "Jira", .title = "Fix it"}}, "In Jira"},
        {"a tab is no space", {{.target = "Jira", .title = "A\tB"}}, "In Jira \u00B7 A\tB"},
        {"sixteen accented letters and emoji",
         {{.target = "Asana", .title = "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
                                       "\U0001F44D\U0001F3FD"}},
         "In Asana \u00B7 \u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
         "\U0001F44D\U0001F3FD"},
        {"an empty key", {{.target = "Notion", .title = ""}}, "In Notion"},
        {"in order, repeats kept",
         {{.target = "A", .title = "A-1"}, {.target = "B", .title = "a long title with spaces"}, {.target = "A", .title = "A-2"}},
         "In A \u00B7 A-1, B, A \u00B7 A-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sentTasksLabel(c.sent), c.label);
    }
}

} // namespace
} // namespace tovrin
