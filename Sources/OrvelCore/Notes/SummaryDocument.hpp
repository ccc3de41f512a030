#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// The parsed form of a recording's notes (summary.md, provisional-notes.md). This fixes the
// notes grammar for the whole program: the prompts ask the engines for it and every reader
// goes through `parse` and the queries below. Parsing never fails: any text gives a document.
// All members are pure and may run on any thread at once.
struct SummaryDocument {
    enum class Kind { summary, notes, topic, tasks, bugs, decisions, steps, questions, other };

    struct Item {
        std::string text;
        std::optional<double> time; // seconds, from the item's time stamp
        int level = 0;              // 0 top level, 1 indented
        std::optional<std::string> owner;
        std::optional<std::string> due;
        std::optional<std::string> detail; // indented lines merged into a task item

        // The owner and the due date, those present, joined with " · ".
        std::optional<std::string> byline() const;
        bool operator==(const Item&) const = default;
    };

    struct Section {
        std::string title; // empty for the text before the first heading
        std::vector<std::string> paragraphs;
        std::vector<Item> items;
        bool numbered = false;      // a top-level numbered item joined the section
        std::optional<Kind> marker; // the kind the heading's comment declares
        bool topic = false;         // a "### " subject inside the notes section

        // `topic` for a topic, else the marker, else the kind of the title.
        Kind effectiveKind() const;
        bool operator==(const Section&) const = default;
    };

    struct Heading {
        std::string title;
        std::optional<Kind> marker;
    };

    struct ListItem {
        std::string text;
        bool numbered = false;
    };

    struct OwnerAndDue {
        std::string text; // without the first comment
        std::optional<std::string> owner;
        std::optional<std::string> due;
    };

    struct Timestamped {
        std::string text; // without the time stamp
        std::optional<double> time;
    };

    struct Highlights {
        bool hasSubstance = false;
        std::set<std::string> noteTexts; // item texts of the notes, topic and other sections
    };

    std::string title;
    std::vector<Section> sections;
    std::optional<std::string> template_; // the note template's name from "<!-- template: … -->"

    bool operator==(const SummaryDocument&) const = default;

    static SummaryDocument parse(std::string_view markdown);

    // The kind a heading title names, `other` when it is none of the heading words.
    static Kind kind(std::string_view title);

    // The task items of the document, each with its kind (`tasks` or `bugs`), in order.
    static std::vector<std::pair<Item, Kind>> taskSections(const std::vector<Section>& sections);
    // `taskSections(parse(markdown).sections)`, without the cost of keeping the paragraphs: for
    // readers that want only the tasks of many notes.
    static std::vector<std::pair<Item, Kind>> tasks(std::string_view markdown);
    static std::optional<std::string> summaryText(const SummaryDocument& document);
    static bool hasNotes(const SummaryDocument& document);
    static Highlights highlights(const SummaryDocument& document);

    // Building blocks that the citation sources and the normalisation use as well.
    static Heading heading(std::string_view text);
    static std::optional<ListItem> listItem(std::string_view trimmedLine);
    static OwnerAndDue ownerAndDue(std::string_view text);
    // The task line again: the indentation of `line`, `text`, and " <!-- owner: …; due: … -->"
    // with those present (no comment without either).
    static std::string taskLine(std::string_view line, std::string_view text, const std::optional<std::string>& owner,
                                const std::optional<std::string>& due);
    static bool isPlaceholder(std::string_view text);
    // Whether an already trimmed, lower-cased text is one of the words that stand for no
    // content ("none", "n/a", and the like in several languages, and the empty text).
    static bool isPlaceholderWord(std::string_view word);
    static std::optional<std::string> commentValue(std::string_view trimmedLine, std::string_view key);
    static Timestamped timestamp(std::string_view text);
    static std::string taskText(std::string_view text, const std::optional<std::string>& owner);

    // Normalisation of engine output. `cleanTaskOwners` drops placeholder owners from task
    // lines; `localizeHeadings` brings the canonical headings into the output language ("es"
    // or "en", a region allowed) and splits time stamps that share one pair of brackets.
    static std::string cleanTaskOwners(std::string_view markdown);
    static std::string localizeHeadings(std::string_view markdown, const std::optional<std::string>& language);
};

template <>
struct RawValues<SummaryDocument::Kind> {
    static constexpr std::array cases{
        std::pair{SummaryDocument::Kind::summary, std::string_view("summary")},
        std::pair{SummaryDocument::Kind::notes, std::string_view("notes")},
        std::pair{SummaryDocument::Kind::topic, std::string_view("topic")},
        std::pair{SummaryDocument::Kind::tasks, std::string_view("tasks")},
        std::pair{SummaryDocument::Kind::bugs, std::string_view("bugs")},
        std::pair{SummaryDocument::Kind::decisions, std::string_view("decisions")},
        std::pair{SummaryDocument::Kind::steps, std::string_view("steps")},
        std::pair{SummaryDocument::Kind::questions, std::string_view("questions")},
        std::pair{SummaryDocument::Kind::other, std::string_view("other")},
    };
};

} // namespace tovrin
