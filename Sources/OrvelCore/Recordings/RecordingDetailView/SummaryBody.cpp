#include "OrvelCore/Recordings/RecordingDetailView/SummaryBody.hpp"

#include <algorithm>
#include <cctype>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recordings/NotesContent.hpp"

namespace tovrin::SummaryBody {
namespace {

using Kind = SummaryDocument::Kind;
using Section = SummaryDocument::Section;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isCardKind(Kind kind) {
    return kind == Kind::tasks || kind == Kind::bugs || kind == Kind::decisions || kind == Kind::steps ||
           kind == Kind::questions;
}

bool realParagraphs(const Section& section) {
    return std::any_of(section.paragraphs.begin(), section.paragraphs.end(),
                       [](const auto& paragraph) { return !SummaryDocument::isPlaceholder(paragraph); });
}

bool isPunctuationOrSpace(unsigned char c) {
    return std::isspace(c) || std::ispunct(c);
}

// The first `count` characters of UTF-8 text, never splitting one.
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if ((static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) continue;
        if (characters == count) return text.substr(0, index);
        ++characters;
    }
    return text;
}

std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

struct BlockList {
    const SummaryDocument& document;
    const std::vector<TranscriptDocument::Paragraph>& transcript;
    std::vector<NoteBlock> blocks;

    void appendSection(double space, const Section& section, int index, bool withHeading) {
        if (withHeading) {
            blocks.push_back({NoteBlock::Kind::title(), headingTitle(section.title), space, std::nullopt, std::nullopt, std::nullopt});
            space = 0;
        }
        for (const auto& paragraph : section.paragraphs) {
            if (SummaryDocument::isPlaceholder(paragraph)) continue;
            blocks.push_back({NoteBlock::Kind::paragraph(), paragraph, space + 5, std::nullopt, std::nullopt, std::nullopt});
            space = 0;
        }
        bool first = true;
        for (std::size_t item = 0; item < section.items.size(); ++item) {
            const auto& entry = section.items[item];
            std::optional<std::string> said;
            if (entry.time) said = quote(*entry.time, transcript);
            blocks.push_back({NoteBlock::Kind::bullet(entry.level), entry.text, first ? space + 5 : 5,
                              std::vector<int>{static_cast<int>(item), index}, entry.time, said});
            first = false;
        }
    }
};

} // namespace

SummaryDocument::Kind sectionKind(const Section& section) {
    return section.marker ? *section.marker : SummaryDocument::kind(section.title);
}

std::set<std::size_t> taskSectionIndices(const std::vector<Section>& sections) {
    std::set<std::size_t> found;
    for (std::size_t index = 0; index < sections.size(); ++index) {
        const Kind kind = sectionKind(sections[index]);
        if (!sections[index].topic && (kind == Kind::tasks || kind == Kind::bugs)) found.insert(index);
    }
    if (!found.empty()) return found;
    if (std::any_of(sections.begin(), sections.end(), [](const Section& section) { return section.marker.has_value(); })) return found;
    for (std::size_t index = 0; index < sections.size(); ++index) {
        if (sections[index].numbered) return {index};
    }
    return found;
}

bool isCardSection(const std::vector<Section>& sections, std::size_t index) {
    if (index >= sections.size()) return false;
    if (taskSectionIndices(sections).contains(index)) return true;
    const Kind kind = sections[index].topic ? Kind::topic : sectionKind(sections[index]);
    return isCardKind(kind);
}

std::map<std::pair<int, int>, int> momentNumbers(const std::vector<Section>& sections) {
    std::map<std::pair<int, int>, int> numbers;
    int next = 1;
    for (std::size_t section = 0; section < sections.size(); ++section) {
        for (std::size_t item = 0; item < sections[section].items.size(); ++item) {
            const auto& entry = sections[section].items[item];
            if (!entry.time || SummaryDocument::isPlaceholder(entry.text)) continue;
            numbers[{static_cast<int>(item), static_cast<int>(section)}] = next++;
        }
    }
    return numbers;
}

std::optional<std::string> quote(double time, const std::vector<TranscriptDocument::Paragraph>& transcript) {
    if (transcript.empty()) return std::nullopt;
    const TranscriptDocument::Paragraph* chosen = &transcript.front();
    for (auto paragraph = transcript.rbegin(); paragraph != transcript.rend(); ++paragraph) {
        if (paragraph->time <= time + 1) {
            chosen = &*paragraph;
            break;
        }
    }
    std::string text = chosen->speaker ? *chosen->speaker + ": " + chosen->text : chosen->text;
    if (characterCount(text) <= 200) return text;
    std::string cut = firstCharacters(text, 200);
    if (const auto space = cut.rfind(' '); space != std::string::npos) cut.resize(space);
    std::size_t start = 0;
    while (start < cut.size() && isPunctuationOrSpace(static_cast<unsigned char>(cut[start]))) ++start;
    std::size_t end = cut.size();
    while (end > start && isPunctuationOrSpace(static_cast<unsigned char>(cut[end - 1]))) --end;
    return cut.substr(start, end - start) + "\xE2\x80\xA6";
}

std::vector<NoteBlock> noteBlocks(const SummaryDocument& document,
                                  const std::vector<TranscriptDocument::Paragraph>& transcript) {
    BlockList list{document, transcript, {}};
    auto& blocks = list.blocks;
    const auto& sections = document.sections;
    std::optional<std::size_t> firstTopic;
    for (std::size_t index = 0; index < sections.size(); ++index) {
        if (sections[index].topic) {
            firstTopic = index;
            break;
        }
    }
    const auto lead = [&](const Section& section, bool firstSection) {
        for (const auto& paragraph : section.paragraphs) {
            const double space = firstSection && blocks.empty() ? 0 : 8;
            blocks.push_back({NoteBlock::Kind::lead(), paragraph, space, std::nullopt, std::nullopt, std::nullopt});
        }
    };
    for (std::size_t index = 0; index < sections.size(); ++index) {
        const Section& section = sections[index];
        const Kind kind = sectionKind(section);
        const int at = static_cast<int>(index);
        if (index == 0 && section.items.empty() && (section.title.empty() || (!section.topic && kind == Kind::summary))) {
            lead(section, true);
            continue;
        }
        if (section.topic) {
            list.appendSection(blocks.empty() ? 0 : (firstTopic == index ? 24 : 20), section, at, true);
            continue;
        }
        if (kind == Kind::summary) {
            for (const auto& paragraph : section.paragraphs)
                blocks.push_back({NoteBlock::Kind::lead(), paragraph, 8, std::nullopt, std::nullopt, std::nullopt});
            continue;
        }
        if (kind == Kind::notes) {
            if (!hasRealItems(section) && !realParagraphs(section)) continue;
            list.appendSection(blocks.empty() ? 0 : 16, section, at, false);
            continue;
        }
        if (isCardSection(sections, index) && hasRealItems(section)) continue;
        if (!hasRealItems(section) && !realParagraphs(section)) continue;
        list.appendSection(blocks.empty() ? 0 : 20, section, at, true);
    }
    return blocks;
}

std::size_t leadCount(const std::vector<NoteBlock>& blocks) {
    std::size_t count = 0;
    while (count < blocks.size() && blocks[count].kind == NoteBlock::Kind::lead()) ++count;
    return count;
}

bool showsOlderNotes(const SummaryDocument& document, bool canRegenerate) {
    return canRegenerate && !document.sections.empty() && !SummaryDocument::hasNotes(document);
}

std::string headingTitle(const std::string& title) {
    const std::string folded = lowered(title);
    if (folded == "requested changes") return "Tasks";
    if (folded == "cambios pedidos") return "Tareas";
    return title;
}

std::string cardTitle(const Section& section) {
    if (section.topic) return headingTitle(section.title);
    const Kind kind = sectionKind(section);
    // A tasks card is always "Tasks"; the other cards under the heading the notes are written
    // with (in English or in Spanish) are named in the interface's language, as the rest of the
    // view is. A heading of the notes' own wording stays as written.
    if (kind == Kind::tasks) return localized("Tasks");
    const std::string folded = lowered(section.title);
    const auto named = [&folded](std::string_view english, std::string_view spanish) {
        return folded == lowered(std::string(english)) || folded == spanish;
    };
    switch (kind) {
    case Kind::bugs:
        if (named("Bugs", "errores")) return localized("Bugs");
        break;
    case Kind::decisions:
        if (named("Decisions", "decisiones")) return localized("Decisions");
        break;
    case Kind::steps:
        if (named("Steps", "pasos")) return localized("Steps");
        break;
    case Kind::questions:
        if (named("Open questions", "preguntas abiertas")) return localized("Open questions");
        break;
    case Kind::summary:
    case Kind::notes:
    case Kind::topic:
    case Kind::tasks:
    case Kind::other: break;
    }
    return headingTitle(section.title);
}

std::optional<int> highlightedBlock(const std::vector<NoteBlock>& blocks, const std::optional<std::string>& highlighted) {
    if (!highlighted) return std::nullopt;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        if (blocks[index].item && blocks[index].text == *highlighted) return static_cast<int>(index);
    }
    return std::nullopt;
}

} // namespace tovrin::SummaryBody
