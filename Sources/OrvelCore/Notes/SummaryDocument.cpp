#include "OrvelCore/Notes/SummaryDocument.hpp"

#include <algorithm>
#include <map>

#include "OrvelCore/Foundation/ByteScan.hpp"
#include "OrvelCore/Foundation/Regex.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Notes/TranscriptDocument.hpp"

namespace tovrin {
namespace {

using Kind = SummaryDocument::Kind;

// The words of the headings that declare a kind, in the notes' languages; each belongs to
// one kind only. Built once, on first use (a function-local static is safe against
// concurrent first calls).
const std::map<std::string, Kind>& headingWords() {
    static const std::map<std::string, Kind> words = [] {
        const std::pair<Kind, std::vector<std::string_view>> table[] = {
            {Kind::summary, {"summary", "resumen", "overview", "en resumen"}},
            {Kind::notes, {"notes", "notas"}},
            {Kind::tasks,
             {"tasks", "tareas", "action items", "requested changes", "cambios pedidos", "next steps", "próximos pasos",
              "siguientes pasos"}},
            {Kind::bugs, {"bugs", "errores", "fallos"}},
            {Kind::decisions, {"decisions", "decisiones"}},
            {Kind::steps, {"steps", "pasos"}},
            {Kind::questions,
             {"open questions", "preguntas abiertas", "ideas and open questions", "ideas y preguntas abiertas"}},
        };
        std::map<std::string, Kind> result;
        for (const auto& [kind, list] : table) {
            for (const std::string_view word : list)
                result.emplace(Unicode::composed(word), kind);
        }
        return result;
    }();
    return words;
}

// Titles that always make a tasks section, so that they never become a topic.
bool isNextStepsTitle(const std::string& loweredTitle) {
    const std::string title = Unicode::composed(loweredTitle);
    return title == "next steps" || title == Unicode::composed("próximos pasos") || title == "siguientes pasos";
}

// How the engines write, in several languages, that there is nothing.
const std::set<std::string>& placeholderWords() {
    static const std::set<std::string> words = [] {
        const std::string_view list[] = {
            "none",
            "ninguno",
            "ninguna",
            "nada",
            "aucune",
            "aucun",
            "rien",
            "keine",
            "keiner",
            "nichts",
            "nessuna",
            "nessuno",
            "niente",
            "nenhuma",
            "nenhum",
            "nada a registar",
            "geen",
            "ingen",
            "inga",
            "nic",
            "brak",
            "unknown",
            "unspecified",
            "unassigned",
            "n/a",
            "sin responsable definido",
            "",
        };
        std::set<std::string> result;
        for (const std::string_view word : list)
            result.insert(Unicode::composed(word));
        return result;
    }();
    return words;
}

// The byte length of the longest placeholder word: an ASCII text longer than that is none.
std::size_t longestPlaceholderWord() {
    static const std::size_t longest = [] {
        std::size_t result = 0;
        for (const std::string& word : placeholderWords())
            result = std::max(result, word.size());
        return result;
    }();
    return longest;
}

bool isASCII(std::string_view text) {
    return ByteScan::find(text, 0, ByteScan::hasHighByte, [](unsigned char byte) { return byte >= 0x80; }) ==
           text.size();
}

// `Unicode::trimmedWhitespace` as a piece of the text itself. Most lines of notes begin and
// end in ASCII, where white space is the space and the tab: only a line with a byte outside
// ASCII at one of its ends is decoded.
std::string_view trimmedWhitespaceView(std::string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    if (start == end) return {};
    if (static_cast<unsigned char>(text[start]) >= 0x80 || static_cast<unsigned char>(text[end - 1]) >= 0x80)
        return text.substr(Unicode::leadingWhitespace(text).size(), Unicode::trimmedWhitespace(text).size());
    return text.substr(start, end - start);
}

// Where the last time stamp of an ASCII text starts and how long it is: "[" one or two digits
// ":" two digits "]", or with one more "one or two digits :" in front ("[1:02:03]"). The
// stamps begin with the only "[" they hold, so the last one is found from the end.
std::optional<std::pair<std::size_t, std::size_t>> lastASCIIStamp(std::string_view text) {
    for (std::size_t open = text.rfind('['); open != std::string_view::npos;
         open = open == 0 ? std::string_view::npos : text.rfind('[', open - 1)) {
        std::size_t lengths[3] = {0, 0, 0};
        std::size_t pieces = 1;
        std::size_t index = open + 1;
        for (; index < text.size() && pieces <= 3; ++index) {
            const char character = text[index];
            if (character >= '0' && character <= '9') {
                ++lengths[pieces - 1];
            } else if (character == ':') {
                ++pieces;
            } else {
                break;
            }
        }
        if (pieces < 2 || pieces > 3 || index == text.size() || text[index] != ']') continue;
        bool fits = lengths[pieces - 1] == 2;
        for (std::size_t piece = 0; piece + 1 < pieces; ++piece)
            fits = fits && lengths[piece] >= 1 && lengths[piece] <= 2;
        if (fits) return std::pair{open, index + 1 - open};
    }
    return std::nullopt;
}

bool isTaskKind(Kind kind) {
    return kind == Kind::tasks || kind == Kind::bugs;
}

std::string removingEmphasis(std::string_view text) {
    return Unicode::replacingAll(Unicode::replacingAll(text, "**", ""), "__", "");
}

class Parser {
public:
    // Without `keepsParagraphs` the paragraphs' texts are left out (the sections stay as they are).
    explicit Parser(bool keepsParagraphs)
        : m_keepsParagraphs(keepsParagraphs) {}

    // The lines are looked at in place; only what the document keeps is copied out of them.
    SummaryDocument run(std::string_view markdown) {
        std::size_t start = 0;
        while (true) {
            const std::size_t end = markdown.find('\n', start);
            if (end == std::string_view::npos) {
                handle(markdown.substr(start));
                break;
            }
            handle(markdown.substr(start, end - start));
            start = end + 1;
        }
        closeParagraph();
        return std::move(m_document);
    }

private:
    void handle(std::string_view line) {
        const std::string_view trimmed = trimmedWhitespaceView(line);
        if (trimmed.starts_with("# ")) {
            m_document.title = std::string(trimmedWhitespaceView(trimmed.substr(2)));
            return;
        }
        if (auto name = SummaryDocument::commentValue(trimmed, "template")) {
            m_document.template_ = std::move(*name);
            return;
        }
        if (trimmed.starts_with("## ") || trimmed.starts_with("### ")) {
            closeParagraph();
            openSection(trimmed);
            return;
        }
        if (auto item = SummaryDocument::listItem(trimmed)) {
            closeParagraph();
            addItem(line, std::move(*item));
            return;
        }
        if (trimmed.empty()) {
            closeParagraph();
            return;
        }
        if (m_keepsParagraphs)
            m_pending.push_back(trimmed);
        else
            m_paragraphOpen = true;
    }

    SummaryDocument::Section& lastSection() {
        if (m_document.sections.empty()) m_document.sections.emplace_back();
        return m_document.sections.back();
    }

    void closeParagraph() {
        if (!m_keepsParagraphs) {
            if (m_paragraphOpen) lastSection(); // a paragraph before any heading still opens a section
            m_paragraphOpen = false;
            return;
        }
        if (m_pending.empty()) return;
        std::size_t size = m_pending.size() - 1;
        for (const std::string_view line : m_pending)
            size += line.size();
        std::string paragraph;
        paragraph.reserve(size);
        for (std::size_t index = 0; index < m_pending.size(); ++index) {
            if (index > 0) paragraph += ' ';
            paragraph += m_pending[index];
        }
        lastSection().paragraphs.push_back(std::move(paragraph));
        m_pending.clear();
    }

    void openSection(std::string_view trimmed) {
        const std::size_t hashes = trimmed.find_first_not_of('#');
        auto [title, marker] = SummaryDocument::heading(trimmed.substr(hashes));
        if (isNextStepsTitle(Unicode::lowercased(title))) marker = Kind::tasks;

        SummaryDocument::Section section;
        const bool subheading = trimmed.starts_with("### ");
        if (subheading && m_insideNotes) {
            if (!marker || *marker == Kind::topic) {
                section.topic = true;
                marker.reset();
            } else {
                m_insideNotes = *marker == Kind::notes;
            }
        } else {
            m_insideNotes = (marker ? *marker : SummaryDocument::kind(title)) == Kind::notes;
        }
        section.title = std::move(title);
        section.marker = marker;
        m_document.sections.push_back(std::move(section));
    }

    void addItem(std::string_view line, SummaryDocument::ListItem listed) {
        SummaryDocument::Section& section = lastSection();
        auto [withoutComment, owner, due] = SummaryDocument::ownerAndDue(listed.text);
        auto [text, time] = SummaryDocument::timestamp(withoutComment);

        const std::string_view indentation = line.substr(0, std::min(line.find_first_not_of(" \t"), line.size()));
        const bool nested = indentation.find('\t') != std::string_view::npos || indentation.size() > 1;

        if (!section.topic && isTaskKind(section.effectiveKind())) {
            if (nested && !section.items.empty()) {
                const std::string addition = Unicode::trimmedWhitespace(removingEmphasis(text));
                auto& detail = section.items.back().detail;
                if (detail) {
                    *detail += ' ';
                    *detail += addition;
                } else {
                    detail = addition;
                }
                return;
            }
            text = SummaryDocument::taskText(text, owner);
        }
        SummaryDocument::Item item;
        item.text = std::move(text);
        item.time = time;
        item.level = nested ? 1 : 0;
        item.owner = std::move(owner);
        item.due = std::move(due);
        if (listed.numbered && item.level == 0) section.numbered = true;
        section.items.push_back(std::move(item));
    }

    SummaryDocument m_document;
    bool m_keepsParagraphs;
    std::vector<std::string_view> m_pending; // the lines of the open paragraph, trimmed
    bool m_paragraphOpen = false;            // without the paragraphs kept
    bool m_insideNotes = false;
};

} // namespace

std::optional<std::string> SummaryDocument::Item::byline() const {
    if (owner && due) return *owner + " · " + *due;
    if (owner) return owner;
    return due;
}

SummaryDocument::Kind SummaryDocument::Section::effectiveKind() const {
    if (topic) return Kind::topic;
    if (marker) return *marker;
    return SummaryDocument::kind(title);
}

SummaryDocument SummaryDocument::parse(std::string_view markdown) {
    return Parser(true).run(markdown);
}

std::vector<std::pair<SummaryDocument::Item, SummaryDocument::Kind>> SummaryDocument::tasks(std::string_view markdown) {
    return taskSections(Parser(false).run(markdown).sections);
}

SummaryDocument::Kind SummaryDocument::kind(std::string_view title) {
    const std::string word =
        Unicode::composed(Unicode::lowercased(Unicode::trimmedCharacters(Unicode::trimmedWhitespace(title), ":")));
    const auto& words = headingWords();
    const auto found = words.find(word);
    return found == words.end() ? Kind::other : found->second;
}

SummaryDocument::Heading SummaryDocument::heading(std::string_view text) {
    const auto open = text.find("<!--");
    if (open == std::string_view::npos) return {Unicode::trimmedWhitespace(text), std::nullopt};
    Heading result{Unicode::trimmedWhitespace(text.substr(0, open)), std::nullopt};
    const auto close = text.find("-->", open + 4);
    if (close == std::string_view::npos) return result;
    const auto kind =
        fromRawValue<Kind>(Unicode::lowercased(Unicode::trimmedWhitespace(text.substr(open + 4, close - open - 4))));
    if (kind && *kind != Kind::other) result.marker = kind;
    return result;
}

std::optional<SummaryDocument::ListItem> SummaryDocument::listItem(std::string_view trimmedLine) {
    for (const std::string_view bullet : {std::string_view("- "), std::string_view("* "), std::string_view("• ")}) {
        if (trimmedLine.starts_with(bullet)) return ListItem{std::string(trimmedLine.substr(bullet.size())), false};
    }
    // Most lines start with a letter, and a paragraph runs to kilobytes: the line is decoded
    // only when a character outside ASCII could belong to its number.
    std::size_t offset = 0;
    while (offset < trimmedLine.size() && trimmedLine[offset] >= '0' && trimmedLine[offset] <= '9')
        ++offset;
    if (offset < trimmedLine.size() && static_cast<unsigned char>(trimmedLine[offset]) >= 0x80) {
        std::size_t numberEnd = 0; // in UTF-16 units
        for (const char32_t character : Unicode::codePoints(trimmedLine)) {
            if (!Unicode::isNumber(character)) break;
            numberEnd += character > 0xFFFF ? 2 : 1;
        }
        offset = Unicode::utf8Offset(trimmedLine, numberEnd);
    }
    if (offset == 0) return std::nullopt;
    if (trimmedLine.substr(offset).starts_with(". "))
        return ListItem{std::string(trimmedLine.substr(offset + 2)), true};
    return std::nullopt;
}

std::string SummaryDocument::taskLine(std::string_view line, std::string_view text,
                                      const std::optional<std::string>& owner, const std::optional<std::string>& due) {
    std::string rewritten = std::string(Unicode::leadingWhitespace(line)) + std::string(text);
    std::vector<std::string> parts;
    if (owner) parts.push_back("owner: " + *owner);
    if (due) parts.push_back("due: " + *due);
    if (!parts.empty()) rewritten += " <!-- " + Unicode::joined(parts, "; ") + " -->";
    return rewritten;
}

SummaryDocument::OwnerAndDue SummaryDocument::ownerAndDue(std::string_view text) {
    const auto open = text.find("<!--");
    if (open == std::string_view::npos) return {std::string(text), std::nullopt, std::nullopt};
    const auto close = text.find("-->", open + 4);
    if (close == std::string_view::npos) return {std::string(text), std::nullopt, std::nullopt};

    OwnerAndDue result;
    std::string_view inside = text.substr(open + 4, close - open - 4);
    std::size_t start = 0;
    while (start <= inside.size()) {
        const auto end = std::min(inside.find_first_of(";|", start), inside.size());
        const std::string_view piece = inside.substr(start, end - start);
        start = end + 1;
        const auto colon = piece.find(':');
        if (piece.empty() || colon == std::string_view::npos) continue;
        const std::string key = Unicode::lowercased(Unicode::trimmedWhitespace(piece.substr(0, colon)));
        std::string value = Unicode::trimmedWhitespace(piece.substr(colon + 1));
        if (value.empty() || isPlaceholder(value)) continue;
        if (key == "owner")
            result.owner = std::move(value);
        else if (key == "due")
            result.due = std::move(value);
    }
    std::string rest = std::string(text.substr(0, open)) + std::string(text.substr(close + 3));
    result.text = Unicode::trimmedWhitespace(Unicode::replacingAll(rest, "  ", " "));
    return result;
}

bool SummaryDocument::isPlaceholder(std::string_view text) {
    if (isASCII(text)) {
        // The same steps in ASCII, where white space, case and composition need no decoding.
        const auto isSpace = [](char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); };
        std::size_t start = 0;
        std::size_t end = text.size();
        while (start < end && isSpace(text[start]))
            ++start;
        while (end > start && isSpace(text[end - 1]))
            --end;
        while (start < end && text[start] == '.')
            ++start;
        while (end > start && text[end - 1] == '.')
            --end;
        if (end - start > longestPlaceholderWord()) return false;
        return placeholderWords().contains(Unicode::lowercased(text.substr(start, end - start)));
    }
    return isPlaceholderWord(Unicode::lowercased(Unicode::trimmedCharacters(trimmed(text), ".")));
}

bool SummaryDocument::isPlaceholderWord(std::string_view word) {
    return placeholderWords().contains(Unicode::composed(word));
}

std::optional<std::string> SummaryDocument::commentValue(std::string_view trimmedLine, std::string_view key) {
    if (trimmedLine.size() < 7 || !trimmedLine.starts_with("<!--") || !trimmedLine.ends_with("-->"))
        return std::nullopt;
    const std::string inside = Unicode::trimmedWhitespace(trimmedLine.substr(4, trimmedLine.size() - 7));
    const auto colon = inside.find(':');
    if (colon == std::string::npos) return std::nullopt;
    if (Unicode::lowercased(Unicode::trimmedWhitespace(std::string_view(inside).substr(0, colon))) != key) {
        return std::nullopt;
    }
    std::string value = Unicode::trimmedWhitespace(std::string_view(inside).substr(colon + 1));
    if (value.empty()) return std::nullopt;
    return value;
}

SummaryDocument::Timestamped SummaryDocument::timestamp(std::string_view text) {
    if (text.find('[') == std::string_view::npos) return {std::string(text), std::nullopt};
    if (isASCII(text)) {
        const auto found = lastASCIIStamp(text);
        if (!found) return {std::string(text), std::nullopt};
        const auto [start, length] = *found;
        Timestamped result;
        result.time = TranscriptDocument::seconds(text.substr(start + 1, length - 2));
        std::string rest = std::string(text.substr(0, start)) + std::string(text.substr(start + length));
        rest = Unicode::trimmedWhitespace(rest);
        if (rest.ends_with(" .")) rest.replace(rest.size() - 2, 2, ".");
        result.text = Unicode::trimmedCharacters(rest, " ,;");
        return result;
    }
    static const Regex stamp(R"(\[(\d{1,2}:)?\d{1,2}:\d{2}\])");
    const auto matches = stamp.allMatches(text);
    if (matches.empty()) return {std::string(text), std::nullopt};
    const Regex::Match& last = matches.back();
    const std::string& whole = *last.groups[0];
    Timestamped result;
    result.time = TranscriptDocument::seconds(std::string_view(whole).substr(1, whole.size() - 2));
    const std::size_t start = Unicode::utf8Offset(text, last.start);
    std::string rest = std::string(text.substr(0, start)) + std::string(text.substr(start + whole.size()));
    rest = Unicode::trimmedWhitespace(rest);
    if (rest.ends_with(" .")) rest.replace(rest.size() - 2, 2, ".");
    result.text = Unicode::trimmedCharacters(rest, " ,;");
    return result;
}

std::string SummaryDocument::taskText(std::string_view text, const std::optional<std::string>& owner) {
    std::string result = Unicode::trimmedWhitespace(removingEmphasis(text));
    const auto open = result.rfind(" (");
    if (open != std::string::npos && result.ends_with(")")) {
        const std::string inside = Unicode::composed(Unicode::lowercased(
            Unicode::trimmedWhitespace(std::string_view(result).substr(open + 2, result.size() - open - 3))));
        const std::string named = Unicode::composed(Unicode::lowercased(owner.value_or("")));
        if (!inside.empty() && !named.empty() &&
            (inside == named || named.starts_with(inside + " ") || inside.starts_with(named + " "))) {
            result.erase(open);
        }
    }
    return Unicode::trimmedWhitespace(result);
}

std::vector<std::pair<SummaryDocument::Item, SummaryDocument::Kind>>
SummaryDocument::taskSections(const std::vector<Section>& sections) {
    std::vector<const Section*> selected;
    for (const Section& section : sections) {
        if (!section.topic && isTaskKind(section.effectiveKind())) selected.push_back(&section);
    }
    const bool anyMarker =
        std::any_of(sections.begin(), sections.end(), [](const Section& s) { return s.marker.has_value(); });
    if (!anyMarker && selected.empty()) {
        const auto numbered =
            std::find_if(sections.begin(), sections.end(), [](const Section& s) { return s.numbered; });
        if (numbered != sections.end()) selected.push_back(&*numbered);
    }
    std::vector<std::pair<Item, Kind>> result;
    for (const Section* section : selected) {
        const Kind kind = section->effectiveKind() == Kind::bugs ? Kind::bugs : Kind::tasks;
        for (const Item& item : section->items) {
            if (!isPlaceholder(item.text)) result.emplace_back(item, kind);
        }
    }
    return result;
}

std::optional<std::string> SummaryDocument::summaryText(const SummaryDocument& document) {
    const auto& sections = document.sections;
    auto source = std::find_if(sections.begin(), sections.end(), [](const Section& section) {
        return !section.topic && section.effectiveKind() == Kind::summary;
    });
    if (source == sections.end()) {
        source = std::find_if(sections.begin(), sections.end(),
                              [](const Section& section) { return section.title.empty(); });
    }
    if (source == sections.end()) return std::nullopt;
    std::vector<std::string> kept;
    for (const std::string& paragraph : source->paragraphs) {
        if (!isPlaceholder(paragraph)) kept.push_back(paragraph);
    }
    std::string text = Unicode::joined(kept, "\n\n");
    if (text.empty()) return std::nullopt;
    return text;
}

bool SummaryDocument::hasNotes(const SummaryDocument& document) {
    return std::any_of(document.sections.begin(), document.sections.end(), [](const Section& section) {
        const Kind kind = section.effectiveKind();
        return kind == Kind::notes || kind == Kind::topic;
    });
}

SummaryDocument::Highlights SummaryDocument::highlights(const SummaryDocument& document) {
    Highlights result;
    result.hasSubstance = summaryText(document).has_value() || !taskSections(document.sections).empty() ||
                          std::any_of(document.sections.begin(), document.sections.end(), [](const Section& section) {
                              return !section.topic && section.effectiveKind() == Kind::decisions &&
                                     std::any_of(section.items.begin(), section.items.end(),
                                                 [](const Item& item) { return !isPlaceholder(item.text); });
                          });
    for (const Section& section : document.sections) {
        switch (section.effectiveKind()) {
        case Kind::summary:
        case Kind::tasks:
        case Kind::bugs:
        case Kind::decisions:
        case Kind::steps:
        case Kind::questions: continue;
        case Kind::notes:
        case Kind::topic:
        case Kind::other: break;
        }
        for (const Item& item : section.items)
            result.noteTexts.insert(item.text);
    }
    return result;
}

} // namespace tovrin
