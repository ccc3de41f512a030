#include "OrvelCore/Transcription/SpeakerRoster.hpp"

#include <algorithm>

namespace tovrin {
namespace {

constexpr double oneVoiceShare = 0.85;

} // namespace

std::string SpeakerRoster::markerLine() const {
    std::string line = "<!-- speakers: ";
    bool first = true;
    const auto add = [&](const std::string& item) {
        if (!first) line += "; ";
        line += item;
        first = false;
    };
    if (me) add("me=" + *me);
    for (const std::string& other : others)
        add(other);
    return line + " -->";
}

std::vector<std::string> SpeakerRoster::labels() const {
    std::vector<std::string> result;
    if (me) result.push_back(*me);
    result.insert(result.end(), others.begin(), others.end());
    return result;
}

SpeakerRoster SpeakerRoster::build(const std::map<std::string, double>& shares, bool callApplication,
                                   const SpeakerRoster& roster) {
    if (callApplication || roster.others.empty()) return roster;
    const std::vector<std::string> candidates = roster.labels();
    if (candidates.size() < 2) return roster;

    std::optional<std::string> dominant;
    double largest = 0;
    for (const std::string& candidate : candidates) {
        const auto share = shares.find(candidate);
        if (share == shares.end()) continue;
        if (!dominant || share->second > largest) {
            dominant = candidate;
            largest = share->second;
        }
    }
    if (!dominant || largest < oneVoiceShare) return roster;
    if (roster.me && *roster.me != *dominant) return roster;

    // A label the marker line repeats is still the recorder's, never an aside.
    SpeakerRoster result;
    result.me = dominant;
    for (const std::string& candidate : candidates) {
        if (candidate != *dominant) result.asides.push_back(candidate);
    }
    return result;
}

} // namespace tovrin
