#include "OrvelCore/Handoff/HandoffContext.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Foundation/WholeNumber.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"

namespace tovrin {
namespace {

bool isQueryValueCharacter(unsigned char byte) {
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) return true;
    switch (byte) {
    case '-': case '.': case '_': case '~': case '/': case ':': case '@': case '!': case '$':
    case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '?':
        return true;
    default:
        return false;
    }
}

bool isTrimmedInShortening(char32_t character) {
    return u_isUWhiteSpace(static_cast<UChar32>(character)) || u_ispunct(static_cast<UChar32>(character));
}

} // namespace

std::vector<HandoffTask> HandoffContext::tasks() const {
    std::vector<HandoffTask> tasks;
    for (const auto& [item, kind] : SummaryDocument::taskSections(document.sections)) {
        HandoffTask task{.text = item.text, .time = item.time, .kind = kind, .done = done.contains(item.text)};
        if (const auto card = evidence.find(item.text); card != evidence.end()) task.evidence = card->second;
        task.assignment = item.byline();
        tasks.push_back(std::move(task));
    }
    return tasks;
}

std::string HandoffContext::momentKey(std::string_view text, std::optional<double> time) {
    std::string key = std::string(text) + "|";
    if (time && std::isfinite(*time)) key += std::to_string(roundedWithin(std::trunc(*time)));
    return key;
}

std::string HandoffContext::targetKey(const RecordingInfo::SentTask& task) {
    if (task.targetID) return *task.targetID;
    return task.target == "Linear" ? "linear" : task.target;
}

std::vector<HandoffContext::SentMoment> HandoffContext::sentMomentsFrom(const RecordingInfo::SentTasks& sentTasks) {
    std::vector<SentMoment> moments;
    for (const auto& [key, tasks] : sentTasks) {
        for (const RecordingInfo::SentTask& task : tasks) {
            if (!task.time || !task.kind) continue;
            const auto kind = fromRawValue<SummaryDocument::Kind>(*task.kind);
            if (!kind) continue;
            moments.push_back({*kind, *task.time, targetKey(task)});
        }
    }
    return moments;
}

std::map<std::string, std::set<std::string>> HandoffContext::sentTargets(const RecordingInfo::SentTasks& sentTasks) {
    std::map<std::string, std::set<std::string>> targets;
    for (const auto& [key, tasks] : sentTasks) {
        auto& keys = targets[key];
        for (const RecordingInfo::SentTask& task : tasks) keys.insert(targetKey(task));
    }
    return targets;
}

std::string HandoffContext::subtitle(const HandoffContext& context) {
    std::string line = dateTimeLabel(context.date) + " \u00B7 " + clockText(context.duration);
    if (context.source) line += " \u00B7 " + *context.source;
    return line;
}

namespace Handoff {

std::string queryValue(std::string_view value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char character : value) {
        const auto byte = static_cast<unsigned char>(character);
        if (isQueryValueCharacter(byte)) {
            text.push_back(character);
        } else {
            text.push_back('%');
            text.push_back(digits[byte >> 4]);
            text.push_back(digits[byte & 0x0F]);
        }
    }
    return text;
}

std::string recordingLink(std::string_view id, std::optional<double> time, bool team) {
    std::string link = "tovrin://recordings/open?id=" + queryValue(id);
    if (team) link += "&team=1";
    // The time comes from a recording's file: one before the start is its start.
    if (time && std::isfinite(*time)) {
        link += "&t=" + std::to_string(std::max<std::int64_t>(0, roundedWithin(std::trunc(*time))));
    }
    return link;
}

std::optional<RecordingURLHandler::RecordingLink> parseRecordingLink(std::string_view url) {
    const auto components = URLComponents::parse(url);
    return components ? RecordingURLHandler::parseRecordingLink(*components) : std::nullopt;
}

std::vector<TranscriptDocument::Paragraph> quote(std::optional<double> time,
                                                 const std::vector<TranscriptDocument::Paragraph>& paragraphs,
                                                 std::size_t limit, double window) {
    if (!time || paragraphs.empty()) return {};
    std::size_t start = 0;
    for (std::size_t index = paragraphs.size(); index-- > 0;) {
        if (paragraphs[index].time <= *time + 1) {
            start = index;
            break;
        }
    }
    std::vector<TranscriptDocument::Paragraph> result{paragraphs[start]};
    for (std::size_t index = start + 1; index < paragraphs.size() && result.size() < limit; ++index) {
        if (paragraphs[index].time <= *time + window) result.push_back(paragraphs[index]);
    }
    return result;
}

std::string shortened(std::string_view text, std::size_t limit) {
    if (Unicode::characterCount(text) <= limit) return std::string(text);
    std::string head = Unicode::prefixCharacters(text, limit);
    if (const auto space = head.rfind(' '); space != std::string::npos) head.resize(space);
    std::u32string points = Unicode::codePoints(head);
    std::size_t first = 0;
    while (first < points.size() && isTrimmedInShortening(points[first])) ++first;
    std::size_t last = points.size();
    while (last > first && isTrimmedInShortening(points[last - 1])) --last;
    return Unicode::fromCodePoints(std::u32string_view(points).substr(first, last - first)) + "\u2026";
}

} // namespace Handoff
} // namespace tovrin
