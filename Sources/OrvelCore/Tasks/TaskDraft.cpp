#include "OrvelCore/Tasks/TaskDraft.hpp"

#include <algorithm>
#include <cctype>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

constexpr std::size_t titleLimit = 120;
constexpr std::size_t excerptLimit = 600;

std::string firstLine(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t length = std::max<std::size_t>(1, Unicode::sequenceLength(text, offset));
        if (Unicode::isLineBreak(Unicode::firstCodePoint(text.substr(offset, length)))) break;
        offset += length;
    }
    return std::string(text.substr(0, offset));
}

bool startsWithIgnoringASCIICase(std::string_view text, std::size_t offset, std::string_view prefix) {
    if (text.size() - offset < prefix.size()) return false;
    return asciiLowercased(text.substr(offset, prefix.size())) == prefix;
}

bool endsLink(unsigned char byte) {
    return byte <= 0x20 || byte == 0x7F || byte == '<' || byte == '>' || byte == '"' || byte == '`';
}

bool isTrailingPunctuation(char character) {
    return std::string_view(".,;:!?)]}'").find(character) != std::string_view::npos;
}

bool isWordCharacter(char character) {
    const auto byte = static_cast<unsigned char>(character);
    return byte >= 0x80 || std::isalnum(byte) || character == '_' || character == '-' || character == '.';
}

} // namespace

std::string TaskDraft::shortTitle(std::string_view text) {
    const std::string line = firstLine(text);
    if (Unicode::characterCount(line) <= titleLimit) return line;
    return trimmedSpacesAndTabs(Unicode::prefixCharacters(line, titleLimit - 1)) + "\u2026";
}

TaskDraft TaskDraft::make(const HandoffTask& task, const HandoffContext& context) {
    TaskDraft draft;
    draft.title = shortTitle(task.text);
    if (task.text != draft.title) draft.longText = task.text;
    draft.kind = task.kind;
    draft.linkLabel = task.time ? clockText(*task.time) + " " + localized("in") + " " + context.title : context.title;
    draft.link = Handoff::recordingLink(context.id, task.time, context.team);
    const auto excerpt = Handoff::quote(task.time, context.transcript, 1, 20);
    if (!excerpt.empty()) draft.quote = Handoff::shortened(excerpt.front().text, excerptLimit);
    if (const auto summary = SummaryDocument::summaryText(context.document)) {
        const auto paragraphEnd = summary->find("\n\n");
        draft.summary = Handoff::shortened(std::string_view(*summary).substr(0, paragraphEnd), excerptLimit);
    }
    draft.from = localized("From a recording of") + " " + HandoffContext::subtitle(context) + ".";
    return draft;
}

std::string TaskDraft::markdown() const {
    std::string text;
    if (longText) text += *longText + "\n\n";
    text += "[" + linkLabel + "](" + link + ")\n\n";
    if (quote) text += "> " + *quote + "\n\n";
    if (summary) text += "**" + localized("Summary") + "**: " + *summary + "\n\n";
    text += from + "\n";
    return text;
}

std::vector<std::string> webLinks(std::string_view text) {
    std::vector<std::string> links;
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::string prefix;
        std::size_t start = offset;
        const bool atWordStart = offset == 0 || !isWordCharacter(text[offset - 1]);
        if (startsWithIgnoringASCIICase(text, offset, "https://") || startsWithIgnoringASCIICase(text, offset, "http://")) {
            // A scheme glued to letters before it ("xhttp://") is some other scheme.
            if (offset > 0 && std::isalnum(static_cast<unsigned char>(text[offset - 1]))) {
                ++offset;
                continue;
            }
        } else if (atWordStart && startsWithIgnoringASCIICase(text, offset, "www.")) {
            prefix = "http://";
        } else {
            ++offset;
            continue;
        }
        std::size_t end = start;
        while (end < text.size() && !endsLink(static_cast<unsigned char>(text[end]))) ++end;
        while (end > start && isTrailingPunctuation(text[end - 1])) --end;
        std::string link = prefix + std::string(text.substr(start, end - start));
        const auto schemeEnd = link.find("://");
        const bool hasHost = schemeEnd != std::string::npos && link.size() > schemeEnd + 3 &&
                             link[schemeEnd + 3] != '/' && link.substr(schemeEnd + 3).find('.') != std::string::npos;
        if (hasHost || (schemeEnd != std::string::npos && link.substr(schemeEnd + 3).rfind("localhost", 0) == 0)) {
            links.push_back(std::move(link));
        }
        offset = std::max(end, start + 1);
    }
    return links;
}

} // namespace tovrin
