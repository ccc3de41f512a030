#include "OrvelCore/Recordings/RelatedRecordings.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <regex>
#include <set>

#include "OrvelCore/Foundation/CallApplications.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin::RelatedRecordings {

namespace {

bool isLetterOrMark(char32_t character) {
    return (U_GET_GC_MASK(static_cast<UChar32>(character)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

// "speaker 2", "hablante 10", "persona 3": a placeholder, never anybody.
bool isGenericSpeaker(const std::string& normalized) {
    static const std::regex pattern("^(speaker|hablante|persona) [0-9]+$");
    return std::regex_search(normalized, pattern);
}

const std::set<std::string>& seriesStopWords() {
    static const std::set<std::string> words{"audio", "recording", "voice",    "note", "grabacion", "nota",
                                             "de",    "voz",       "untitled", "sin",  "titulo"};
    return words;
}

bool sharesPerson(const Match& match, const std::string& person) {
    return std::any_of(match.people.begin(), match.people.end(),
                       [&](const std::string& name) { return samePerson(name, person); });
}

} // namespace

Candidate Candidate::ofRecording(const RecordingInfo& recording, std::vector<std::string> speakers) {
    Candidate candidate;
    candidate.id = OpenRecording::mine(recording.id);
    candidate.title = recording.displayTitle();
    candidate.date = recording.createdAt;
    candidate.duration = recording.duration;
    if (recording.kind == RecordingInfo::Kind::voiceNote)
        candidate.kind = Kind::voiceNote;
    else if (recording.meeting)
        candidate.kind = Kind::meeting;
    else if (recording.sourceBundleID && CallApplications::isCallApp(*recording.sourceBundleID))
        candidate.kind = Kind::meeting;
    else if (!speakers.empty())
        candidate.kind = Kind::meeting;
    else if (recording.kind == RecordingInfo::Kind::audio)
        candidate.kind = Kind::audio;
    else
        candidate.kind = Kind::screen;
    candidate.audio = recording.kind == RecordingInfo::Kind::audio;
    candidate.app = recording.sourceBundleID;
    candidate.source = recording.source;
    candidate.people = std::move(speakers);
    candidate.mine = true;
    candidate.owner = localized("Me");
    candidate.identity = MeetingIdentity::stored(recording.meetingIdentity);
    return candidate;
}

Candidate Candidate::ofEntry(const SharedEntry& entry) {
    Candidate candidate;
    candidate.id = OpenRecording::ofTeam(entry.id());
    candidate.title = entry.title;
    candidate.date = entry.createdAt;
    candidate.duration = entry.duration;
    const bool audio = entry.kind == RecordingInfo::Kind::audio;
    if (entry.sourceBundleID && CallApplications::isCallApp(*entry.sourceBundleID))
        candidate.kind = Kind::meeting;
    else
        candidate.kind = audio ? Kind::audio : Kind::screen;
    candidate.audio = audio;
    candidate.app = entry.sourceBundleID;
    candidate.source = entry.source;
    candidate.people = {entry.member};
    candidate.mine = false;
    candidate.owner = entry.member;
    return candidate;
}

std::string normalizedName(std::string_view name) {
    const std::string folded = Unicode::folded(name);
    std::string result;
    std::string piece;
    for (const char c : folded + " ") {
        if (c == ' ' || c == '\t') {
            if (!piece.empty()) {
                if (!result.empty()) result += ' ';
                result += piece;
                piece.clear();
            }
        } else {
            piece += c;
        }
    }
    return result;
}

std::string firstWord(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::string(text);
    const std::size_t end = text.find(' ', start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

bool samePerson(std::string_view x, std::string_view y) {
    const std::string a = normalizedName(x);
    const std::string b = normalizedName(y);
    if (a.empty() || b.empty()) return false;
    if (isGenericSpeaker(a) || isGenericSpeaker(b)) return false;
    if (a == b) return true;
    if (a.find(' ') != std::string::npos && b.find(' ') != std::string::npos) return false;
    return firstWord(a) == firstWord(b);
}

std::optional<std::string> seriesKey(std::string_view title) {
    const std::u32string folded = Unicode::codePoints(Unicode::folded(title));
    std::vector<std::string> kept;
    std::u32string word;
    auto finish = [&] {
        if (word.size() >= 2) kept.push_back(Unicode::fromCodePoints(word));
        word.clear();
    };
    for (const char32_t character : folded) {
        if (isLetterOrMark(character))
            word += character;
        else
            finish();
    }
    finish();
    if (kept.size() < 2) return std::nullopt;
    if (std::all_of(kept.begin(), kept.end(), [](const std::string& w) { return seriesStopWords().contains(w); }))
        return std::nullopt;
    std::string key;
    for (const auto& w : kept)
        key += (key.empty() ? "" : " ") + w;
    return key;
}

std::optional<Match> match(const Candidate& candidate, const Candidate& target, const std::optional<std::string>& key) {
    if (candidate.id == target.id) return std::nullopt;
    Match result{.candidate = candidate};
    for (const auto& name : candidate.people) {
        const bool shared = std::any_of(target.people.begin(), target.people.end(),
                                        [&](const std::string& other) { return samePerson(name, other); });
        if (shared) result.people.push_back(name);
    }
    int score = 3 * static_cast<int>(std::min<std::size_t>(result.people.size(), 2));
    if (key && seriesKey(candidate.title) == key) score += 4;
    if (target.app && candidate.app && *target.app == *candidate.app) score += 2;
    if (candidate.kind == target.kind) score += 1;
    if (score == 0) return std::nullopt;
    result.score = score;
    return result;
}

std::vector<Match> matches(const Candidate& target, const std::vector<Candidate>& candidates, int limit) {
    const auto key = seriesKey(target.title);
    std::vector<Match> found;
    for (const auto& candidate : candidates) {
        if (auto one = match(candidate, target, key)) found.push_back(std::move(*one));
    }
    std::stable_sort(found.begin(), found.end(), [](const Match& a, const Match& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.candidate.date > b.candidate.date;
    });
    if (limit >= 0 && found.size() > static_cast<std::size_t>(limit)) found.resize(static_cast<std::size_t>(limit));
    return found;
}

std::optional<Section> section(const Candidate& target, const std::vector<Candidate>& candidates, int limit) {
    const auto all = matches(target, candidates);
    auto finish = [&](Criterion criterion, std::vector<Match> group) -> std::optional<Section> {
        std::stable_sort(group.begin(), group.end(),
                         [](const Match& a, const Match& b) { return a.candidate.date > b.candidate.date; });
        if (limit >= 0 && group.size() > static_cast<std::size_t>(limit)) group.resize(static_cast<std::size_t>(limit));
        return Section{std::move(criterion), std::move(group)};
    };
    auto keep = [&](auto predicate) {
        std::vector<Match> group;
        std::copy_if(all.begin(), all.end(), std::back_inserter(group), predicate);
        return group;
    };

    // A person of the target, the one with the most related recordings (the earlier on ties).
    std::size_t bestCount = 0;
    const std::string* chosen = nullptr;
    for (const auto& person : target.people) {
        const auto count = static_cast<std::size_t>(
            std::count_if(all.begin(), all.end(), [&](const Match& m) { return sharesPerson(m, person); }));
        if (count > bestCount) {
            bestCount = count;
            chosen = &person;
        }
    }
    if (chosen)
        return finish(Criterion::person(*chosen), keep([&](const Match& m) { return sharesPerson(m, *chosen); }));

    if (const auto key = seriesKey(target.title)) {
        auto group = keep([&](const Match& m) { return seriesKey(m.candidate.title) == key; });
        if (!group.empty()) return finish(Criterion::series(), std::move(group));
    }
    if (target.app && target.source) {
        auto group = keep([&](const Match& m) { return m.candidate.app == target.app; });
        if (!group.empty()) return finish(Criterion::app(*target.source), std::move(group));
    }
    auto group = keep([&](const Match& m) { return m.candidate.kind == target.kind; });
    if (group.empty()) return std::nullopt;
    return finish(Criterion::ofKind(target.kind), std::move(group));
}

std::string Criterion::title() const {
    switch (type) {
    case Case::person: return localizedFormat("More with %@", {name});
    case Case::app: return localizedFormat("More from %@", {name});
    case Case::series: return localized("More from this series");
    case Case::kind:
        switch (kind) {
        case Kind::meeting: return localized("More meetings");
        case Kind::screen: return localized("More screen recordings");
        case Kind::audio: return localized("More audio recordings");
        case Kind::voiceNote: return localized("More voice notes");
        }
    }
    return {};
}

std::string peopleLabel(const std::vector<std::string>& names) {
    if (names.size() < 3) {
        std::string label;
        for (const auto& name : names)
            label += (label.empty() ? "" : ", ") + name;
        return label;
    }
    return localizedFormat("%@ & %d others", {names[0] + ", " + names[1], std::to_string(names.size() - 2)});
}

} // namespace tovrin::RelatedRecordings
