#include "OrvelCore/Foundation/RecordingLive.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

constexpr int32_t tickerCharacters = 320;

bool isFenceLine(std::string_view line) {
    const std::string text = trimmed(line);
    return text.size() >= 3 && std::all_of(text.begin(), text.end(), [](char c) { return c == '`'; });
}

// Engines often wrap their Markdown in a code fence ("```markdown" … "```"). The opening
// line goes even while the closing one has not streamed in yet.
std::string withoutCodeFence(std::string_view text) {
    std::string body = trimmed(text);
    if (!body.starts_with("```")) return std::string(text);
    const auto openingEnd = body.find('\n');
    if (openingEnd == std::string::npos) return {};
    body = trimmed(std::string_view(body).substr(openingEnd + 1));
    const auto lastLineStart = body.rfind('\n');
    const std::string_view lastLine =
        lastLineStart == std::string::npos ? std::string_view(body) : std::string_view(body).substr(lastLineStart + 1);
    if (isFenceLine(lastLine)) body.resize(lastLineStart == std::string::npos ? 0 : lastLineStart);
    return trimmed(body);
}

bool isSpaceOrLineBreak(UChar32 character) {
    switch (character) {
    case ' ':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0x85:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

// The last `count` user-perceived characters of `text`, starting after the first space or
// line break among them, so the tail begins with a whole word.
std::string wordTail(const std::string& text, int32_t count) {
    const icu::UnicodeString unicode = Unicode::toICU(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return text;
    characters->setText(unicode);
    int32_t start = characters->last();
    int32_t taken = 0;
    while (taken < count) {
        const int32_t previous = characters->previous();
        if (previous == icu::BreakIterator::DONE) return text;
        start = previous;
        ++taken;
    }
    if (characters->previous() == icu::BreakIterator::DONE) return text; // no more than `count` characters
    int32_t cut = start;
    for (int32_t index = start; index < unicode.length(); index = unicode.moveIndex32(index, 1)) {
        if (isSpaceOrLineBreak(unicode.char32At(index))) {
            cut = unicode.moveIndex32(index, 1);
            break;
        }
    }
    return trimmed(Unicode::fromICU(unicode.tempSubStringBetween(cut, unicode.length())));
}

} // namespace

RecordingLive::RecordingLive(Clock& clock)
    : m_clock(clock)
    , m_since(clock.now()) {}

std::optional<RecordingLive::Step> RecordingLive::stepOf(std::string_view id) const {
    return isShown(id) ? m_step : std::nullopt;
}

void RecordingLive::begin(const std::string& id, Step step) {
    if (!isShown(id)) {
        m_id = id;
        m_segments.clear();
        m_summary.clear();
    }
    m_step = step;
    m_reviewStatus.reset();
    m_since = m_clock.now();
    changed.emit();
}

void RecordingLive::end(std::string_view id) {
    if (!isShown(id)) return;
    m_id.reset();
    m_step.reset();
    m_segments.clear();
    m_summary.clear();
    m_reviewStatus.reset();
    changed.emit();
}

void RecordingLive::addSegments(const std::vector<TranscriptSegment>& segments, std::string_view id) {
    if (!isShown(id)) return;
    bool added = false;
    for (const auto& segment : segments) {
        if (std::find(m_segments.begin(), m_segments.end(), segment) != m_segments.end()) continue;
        m_segments.push_back(segment);
        added = true;
    }
    if (!added) return;
    std::stable_sort(m_segments.begin(), m_segments.end(),
                     [](const auto& left, const auto& right) { return left.start < right.start; });
    changed.emit();
}

void RecordingLive::setEarlyNotes(std::string_view text, std::string_view id) {
    if (!isShown(id) || (m_step != Step::saving && m_step != Step::transcribing)) return;
    std::string notes = withoutCodeFence(text);
    if (trimmed(notes).empty() || notes == m_summary) return;
    m_summary = std::move(notes);
    changed.emit();
}

void RecordingLive::setSummary(std::string_view text, std::string_view id) {
    if (!isShown(id) || m_step != Step::summarizing) return;
    std::string notes = withoutCodeFence(text);
    if (notes == m_summary) return;
    m_summary = std::move(notes);
    changed.emit();
}

void RecordingLive::setReviewStatus(int passes, std::string_view id) {
    if (!isShown(id)) return;
    std::optional<std::string> status;
    if (passes >= 1) {
        status = localizedFormat("Reviewing the recording sources: %d evidence passes and one final summary.",
                                 {std::to_string(passes)});
    }
    if (status == m_reviewStatus) return;
    m_reviewStatus = std::move(status);
    changed.emit();
}

void RecordingLive::setPreparation(std::optional<Preparation> preparation) {
    if (preparation == m_preparing) return;
    m_preparing = preparation;
    changed.emit();
}

void RecordingLive::setImproving(const std::string& id, bool improving) {
    const bool changedSet = improving ? m_improving.insert(id).second : m_improving.erase(id) > 0;
    if (changedSet) changed.emit();
}

std::optional<std::string> RecordingLive::ticker() const {
    if (!m_step) return std::nullopt;
    std::string text;
    switch (*m_step) {
    case Step::saving:
    case Step::transcribing:
        for (const auto& segment : m_segments) {
            const std::string words = trimmed(segment.text);
            if (words.empty()) continue;
            if (!text.empty()) text += ' ';
            text += words;
        }
        break;
    case Step::summarizing: text = m_summary; break;
    }
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    return wordTail(text, tickerCharacters);
}

} // namespace tovrin
