#include "OrvelCore/Evidence/EvidenceItem.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"

namespace tovrin {


namespace {

std::string trimmedOfBlanksAndLineBreaks(std::string_view text) {
    const std::u32string points = Unicode::codePoints(text);
    std::size_t start = 0;
    std::size_t end = points.size();
    while (start < end && Unicode::isWhitespaceOrLineBreak(points[start]))
        ++start;
    while (end > start && Unicode::isWhitespaceOrLineBreak(points[end - 1]))
        --end;
    return Unicode::fromCodePoints(std::u32string_view(points).substr(start, end - start));
}

// A character that must not reach a file name: path separators, shell and Windows
// specials, line breaks and control characters.
bool isForbidden(char32_t character) {
    switch (character) {
    case U'/':
    case U':':
    case U'\\':
    case U'?':
    case U'%':
    case U'*':
    case U'|':
    case U'"':
    case U'<':
    case U'>': return true;
    default: break;
    }
    return Unicode::isLineBreak(character) || character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

} // namespace

std::vector<EvidenceItem> EvidenceItem::items(std::string_view summary) {
    const SummaryDocument document = SummaryDocument::parse(summary);
    std::vector<EvidenceItem> result;
    for (const auto& section : document.sections) {
        for (const auto& item : section.items) {
            if (!item.time) continue;
            const std::string key =
                Unicode::lowercased(Unicode::trimmedCharacters(trimmedOfBlanksAndLineBreaks(item.text), "."));
            if (SummaryDocument::isPlaceholderWord(key)) continue;
            result.push_back({static_cast<int>(result.size()) + 1, item.text, *item.time, section.title});
        }
    }
    return result;
}

std::optional<EvidenceItem> EvidenceItem::matching(std::string_view text, std::optional<double> time,
                                                   const std::vector<EvidenceItem>& items) {
    std::optional<EvidenceItem> best;
    for (const auto& item : items) {
        if (item.text != text) continue;
        if (!best) {
            best = item;
            if (!time) return best;
            continue;
        }
        if (std::abs(item.time - *time) < std::abs(best->time - *time)) best = item;
    }
    return best;
}

std::string EvidenceItem::fileName(std::string_view extension) const {
    constexpr std::size_t longest = 48;
    // Forbidden characters become word breaks.
    std::u32string spaced;
    for (const char32_t character : Unicode::codePoints(text))
        spaced.push_back(isForbidden(character) ? U' ' : character);
    std::vector<std::string> taken;
    std::size_t length = 0;
    for (const auto& word : Unicode::nonEmptyPieces(Unicode::fromCodePoints(spaced), " ")) {
        const std::size_t next = (taken.empty() ? 0 : length + 1) + Unicode::characterCount(word);
        if (next > longest) break;
        taken.push_back(word);
        length = next;
    }
    std::string name = Unicode::trimmedCharacters(Unicode::joined(taken, " "), " .,;");
    if (name.empty()) {
        std::u32string kept;
        for (const char32_t character : Unicode::codePoints(Unicode::prefixCharacters(text, longest)))
            if (!isForbidden(character)) kept.push_back(character);
        name = Unicode::fromCodePoints(kept);
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    return std::string(digits) + " " + name + "." + std::string(extension);
}

} // namespace tovrin
