#include "OrvelCore/Tasks/TaskDraft.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/LinkDetector.hpp"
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
    std::vector<std::string> links = LinkDetector::links(text);
    std::erase_if(links, [](const std::string& link) {
        const std::string scheme = asciiLowercased(std::string_view(link).substr(0, link.find(':')));
        return scheme != "http" && scheme != "https";
    });
    return links;
}

} // namespace tovrin
