#include "OrvelCore/Transcription/ChunkStitcher.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

// Lower case, no diacritics, letters and numbers only.
std::string normalized(std::string_view word) {
    // Lower-cased, not case-folded: "straße" and "strasse" are different words here.
    const std::string folded = Unicode::lowercasedWithoutDiacritics(word);
    const icu::UnicodeString unicode = Unicode::toICU(folded);
    icu::UnicodeString kept;
    for (int32_t index = 0; index < unicode.length(); index = unicode.moveIndex32(index, 1)) {
        const UChar32 scalar = unicode.char32At(index);
        if (u_isalpha(scalar) || u_isdigit(scalar) || (U_GET_GC_MASK(scalar) & U_GC_N_MASK)) kept.append(scalar);
    }
    return Unicode::fromICU(kept);
}

bool wordsMatch(const std::string& left, const std::string& right) {
    if (left == right) return true;
    const std::string& shorter = left.size() <= right.size() ? left : right;
    const std::string& longer = left.size() <= right.size() ? right : left;
    if (Unicode::characterCount(shorter) < 3) return false;
    return longer.size() > shorter.size() && longer.compare(0, shorter.size(), shorter) == 0;
}

} // namespace

ChunkStitcher::ChunkStitcher(double overlap_, double holdback_, double maxWindow_, double step_)
    : overlap(overlap_)
    , holdback(holdback_)
    , maxWindow(maxWindow_)
    , step(step_) {}

std::optional<ChunkStitcher::Window> ChunkStitcher::nextWindow(double available, bool final) const {
    double start = committedEnd > 0 ? committedEnd - overlap : committedEnd;
    start = std::max(0.0, start);
    if (final) {
        if (!(available - committedEnd > 0.05)) return std::nullopt;
    } else {
        if (!(available - committedEnd >= step)) return std::nullopt;
        if (lastWindowEnd && committedEnd < *lastWindowEnd && available - *lastWindowEnd < retryAfter &&
            available - start < maxWindow) {
            return std::nullopt;
        }
    }
    return Window{start, std::min(start + maxWindow, available)};
}

ChunkStitcher::Segments ChunkStitcher::add(const Segments& windowSegments, Window window, bool final,
                                           const VoiceTest& hasVoice) {
    const double lower = window.lower;
    const double upper = window.upper;
    Segments sorted;
    for (const auto& segment : windowSegments)
        sorted.push_back({std::max(lower, segment.start), std::min(upper, std::max(segment.start, segment.end)),
                          segment.text, std::nullopt});
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    lastWindowEnd = upper;

    Segments candidates;
    double newEnd = 0;
    if (final) {
        candidates = sorted;
        newEnd = upper;
    } else {
        const double cutoff = upper - holdback;
        std::vector<bool> isCandidate(sorted.size(), false);
        for (std::size_t index = 0; index < sorted.size(); ++index)
            isCandidate[index] = sorted[index].end <= cutoff;
        const bool full = upper - lower >= maxWindow - 0.01;
        if (std::none_of(isCandidate.begin(), isCandidate.end(), [](bool value) { return value; }) && full) {
            for (std::size_t index = 0; index < sorted.size(); ++index)
                isCandidate[index] = sorted.size() < 2 || index + 1 < sorted.size();
        }
        std::optional<double> nextStart; // the first sorted segment that is not a candidate
        for (std::size_t index = 0; index < sorted.size(); ++index) {
            if (isCandidate[index]) {
                candidates.push_back(sorted[index]);
            } else if (!nextStart) {
                nextStart = sorted[index].start;
            }
        }
        const double lastEnd = candidates.empty() ? committedEnd : candidates.back().end;
        const double next = nextStart.value_or(cutoff);
        double reach = std::max(committedEnd, lastEnd);
        const double limit = std::min(cutoff, next);
        if (reach + 0.05 < limit && !hasVoice(reach, limit)) reach = limit;
        newEnd = (full && reach <= committedEnd + 0.01 && reach <= cutoff) ? cutoff : reach;
    }

    const double oldEnd = committedEnd;
    Segments added;
    bool first = true;
    for (auto candidate : candidates) {
        if (candidate.end <= oldEnd + 0.1 && candidate.start < oldEnd) continue;
        if (first && !segments.empty()) {
            std::string preceding;
            const std::size_t from = segments.size() > 3 ? segments.size() - 3 : 0;
            for (std::size_t index = from; index < segments.size(); ++index) {
                if (!preceding.empty()) preceding += " ";
                preceding += segments[index].text;
            }
            candidate.text = dropRepeated(candidate.text, preceding);
            if (candidate.text.empty()) continue;
        }
        first = false;
        const std::optional<double> previousEnd =
            !added.empty() ? std::optional(added.back().end)
                           : (!segments.empty() ? std::optional(segments.back().end) : std::nullopt);
        if (previousEnd) candidate.start = std::max(candidate.start, std::min(candidate.end, *previousEnd));
        candidate.speaker.reset();
        added.push_back(std::move(candidate));
    }
    segments.insert(segments.end(), added.begin(), added.end());
    committedEnd = std::max(oldEnd, newEnd);
    return added;
}

std::string ChunkStitcher::dropRepeated(std::string_view text, std::string_view preceding) {
    const std::vector<std::string> written = Unicode::nonEmptyPieces(text, " ");
    const std::vector<std::string> before = Unicode::nonEmptyPieces(preceding, " ");
    if (written.empty() || before.empty()) return std::string(text);

    std::vector<std::string> words;
    for (const auto& word : written)
        words.push_back(normalized(word));
    std::vector<std::string> tail;
    for (std::size_t index = before.size() > 12 ? before.size() - 12 : 0; index < before.size(); ++index)
        tail.push_back(normalized(before[index]));

    const std::size_t offsets = words.size() == 1 ? 1 : 2;
    for (std::size_t k = 0; k < offsets; ++k) {
        for (std::size_t length = std::min(words.size() - k, tail.size()); length >= 1; --length) {
            bool all = true;
            for (std::size_t index = 0; index < length && all; ++index)
                all = wordsMatch(words[k + index], tail[tail.size() - length + index]);
            if (!all) continue;
            if (length >= 2 || (k == 0 && Unicode::characterCount(words[0]) > 3)) {
                std::vector<std::string> rest(written.begin() + static_cast<std::ptrdiff_t>(k + length), written.end());
                return Unicode::joined(rest, " ");
            }
            break; // a short single word: try the next offset
        }
    }
    return std::string(text);
}

void ChunkStitcher::append(const Segments& finalSegments) {
    Segments kept;
    for (const auto& segment : finalSegments) {
        if (!segment.text.empty()) kept.push_back(segment);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    if (kept.empty()) return;
    segments.insert(segments.end(), kept.begin(), kept.end());
    committedEnd = std::max(committedEnd, kept.back().end);
}

} // namespace tovrin
