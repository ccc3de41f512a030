#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Meetings/MeetingIdentity.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Team/SharedEntry.hpp"

namespace tovrin {

// Which other recordings belong with the open one, and why: one reason is chosen, in the
// order a person in both, a series of like-titled recordings, the application recorded from,
// the kind of recording; the recordings sharing it are listed newest first. Pure functions.
namespace RelatedRecordings {

enum class Kind { meeting, screen, audio, voiceNote };

// One recording as the matcher sees it.
struct Candidate {
    OpenRecording id;
    std::string title;
    Date date{};
    double duration = 0;
    Kind kind = Kind::screen;
    bool audio = false;
    std::optional<std::string> app;    // the bundle identifier recorded from
    std::optional<std::string> source; // its display name
    std::vector<std::string> people;   // the other people in the recording
    bool mine = false;
    std::string owner;
    std::optional<MeetingIdentity> identity;

    // An own recording with the speakers read from its transcript (the user left out).
    static Candidate ofRecording(const RecordingInfo& recording, std::vector<std::string> speakers);
    // A teammate's shared recording; its one person is the member who shared it.
    static Candidate ofEntry(const SharedEntry& entry);
    bool operator==(const Candidate&) const = default;
};

struct Match {
    Candidate candidate;
    std::vector<std::string> people; // the candidate's names that are one of the target's people
    int score = 0;
    bool operator==(const Match&) const = default;
};

// The reason that names a group.
struct Criterion {
    enum class Case { person, app, kind, series };
    Case type = Case::series;
    std::string name; // the person (person) or the source's name (app)
    Kind kind = Kind::screen;

    static Criterion person(std::string name) { return {Case::person, std::move(name), Kind::screen}; }
    static Criterion app(std::string name) { return {Case::app, std::move(name), Kind::screen}; }
    static Criterion ofKind(Kind kind) { return {Case::kind, {}, kind}; }
    static Criterion series() { return {Case::series, {}, Kind::screen}; }
    bool operator==(const Criterion& other) const {
        if (type != other.type) return false;
        if (type == Case::kind) return kind == other.kind;
        return name == other.name;
    }

    // The group's title, such as "More with Alpha".
    std::string title() const;
};

using Section = std::pair<Criterion, std::vector<Match>>;

std::optional<Section> section(const Candidate& target, const std::vector<Candidate>& candidates, int limit);
std::vector<Match> matches(const Candidate& target, const std::vector<Candidate>& candidates,
                           int limit = std::numeric_limits<int>::max());
std::optional<Match> match(const Candidate& candidate, const Candidate& target,
                           const std::optional<std::string>& seriesKey);
bool samePerson(std::string_view x, std::string_view y);
std::string normalizedName(std::string_view name);
std::string firstWord(std::string_view text);
std::optional<std::string> seriesKey(std::string_view title);
// "Alpha, Delta" for up to two names, "Alpha, Delta & 2 others" for more.
std::string peopleLabel(const std::vector<std::string>& names);

} // namespace RelatedRecordings

} // namespace tovrin
