#include "OrvelCore/Transcription/FrameReading.hpp"

#include <algorithm>
#include <cstddef>

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

constexpr double readingLag = 0.5; // a tile mark shows what was heard half a second earlier
constexpr int leastVoiceTally = 4;
constexpr double voiceAgreement = 0.6;
constexpr int leastUnmarkedReadings = 20;
constexpr double unmarkedShare = 0.85;
constexpr std::size_t mostUnmarkedVoices = 2;

std::size_t nonASCIICount(const std::string& text) {
    const std::u32string points = Unicode::codePoints(text);
    return static_cast<std::size_t>(
        std::count_if(points.begin(), points.end(), [](char32_t point) { return point >= 128; }));
}

// The voice heard alone at `time`, or none when nobody or several voices are heard.
std::optional<int> loneVoiceAt(const std::vector<VoiceTurn>& turns, double time) {
    std::optional<int> heard;
    for (const VoiceTurn& turn : turns) {
        if (!(turn.start <= time && time < turn.end)) continue;
        if (heard && *heard != turn.voice) return std::nullopt;
        heard = turn.voice;
    }
    return heard;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::vector<FrameReading> FrameReading::unifyNames(const std::vector<FrameReading>& readings) {
    std::vector<std::string> order;
    std::map<std::string, std::size_t> counts;
    for (const FrameReading& reading : readings) {
        for (const TileLabel& label : reading.labels) {
            if (counts[label.name]++ == 0) order.push_back(label.name);
        }
    }

    std::map<std::vector<std::string>, std::string> kept; // words → chosen spelling
    for (const std::string& name : order) {
        const auto words = TileLabel::nameWords(name);
        const auto found = kept.find(words);
        if (found == kept.end()) {
            kept.emplace(words, name);
            continue;
        }
        const std::string& current = found->second;
        const std::size_t nameAccents = nonASCIICount(name);
        const std::size_t currentAccents = nonASCIICount(current);
        if (nameAccents > currentAccents || (nameAccents == currentAccents && counts[name] > counts[current]))
            found->second = name;
    }

    std::vector<FrameReading> result = readings;
    for (FrameReading& reading : result) {
        for (TileLabel& label : reading.labels)
            label.name = kept[TileLabel::nameWords(label.name)];
    }
    return result;
}

std::vector<std::string> FrameReading::personNames(const std::vector<FrameReading>& readings) {
    if (readings.empty()) return {};
    std::vector<std::string> order;
    std::map<std::string, std::size_t> counts;
    for (const FrameReading& reading : readings) {
        std::set<std::string> seen;
        for (const TileLabel& label : reading.labels) {
            if (!seen.insert(label.name).second || !TileLabel::looksLikeName(label.name)) continue;
            if (counts[label.name]++ == 0) order.push_back(label.name);
        }
    }
    // At least two readings, and at least a fifth of them (rounded up).
    const std::size_t minimum = std::max<std::size_t>(2, (readings.size() + 4) / 5);
    std::vector<std::string> names;
    for (const std::string& name : order) {
        if (counts[name] >= minimum) names.push_back(name);
    }
    return names;
}

std::map<int, std::string> FrameReading::voiceNames(const std::vector<VoiceTurn>& turns,
                                                    const std::vector<FrameReading>& readings,
                                                    const std::vector<std::string>& names) {
    std::map<int, std::map<std::string, int>> tallies;
    for (const FrameReading& reading : readings) {
        const std::optional<std::string> speaker = TileLabel::soleSpeaker(reading.labels);
        if (!speaker || !contains(names, *speaker)) continue;
        const std::optional<int> voice = loneVoiceAt(turns, reading.time - readingLag);
        if (!voice) continue;
        ++tallies[*voice][*speaker];
    }
    std::map<int, std::string> result;
    for (const auto& [voice, byName] : tallies) {
        int total = 0;
        const std::string* best = nullptr;
        int bestTally = 0;
        for (const auto& [name, tally] : byName) { // names in order: the first sorting name wins a tie
            total += tally;
            if (best == nullptr || tally > bestTally) {
                best = &name;
                bestTally = tally;
            }
        }
        if (bestTally >= leastVoiceTally && bestTally >= voiceAgreement * total) result[voice] = *best;
    }
    return result;
}

std::set<int> FrameReading::unmarkedVoices(const std::vector<VoiceTurn>& turns,
                                           const std::vector<FrameReading>& readings,
                                           const std::vector<std::string>& names,
                                           const std::optional<std::string>& userTileName) {
    if (!userTileName) return {};
    std::vector<std::string> others;
    std::copy_if(names.begin(), names.end(), std::back_inserter(others),
                 [&](const std::string& name) { return name != *userTileName; });
    if (others.empty()) return {};
    for (const std::string& other : others) {
        const bool marked = std::any_of(readings.begin(), readings.end(), [&](const FrameReading& reading) {
            return TileLabel::soleSpeaker(reading.labels) == other;
        });
        if (!marked) return {};
    }

    std::map<int, std::pair<int, int>> counts; // voice → (readings heard alone, of them unmarked)
    for (const FrameReading& reading : readings) {
        if (reading.labels.empty()) continue;
        const std::optional<int> voice = loneVoiceAt(turns, reading.time - readingLag);
        if (!voice) continue;
        auto& [total, unmarked] = counts[*voice];
        ++total;
        const bool anyMarked = std::any_of(reading.labels.begin(), reading.labels.end(),
                                           [](const TileLabel& label) { return label.speaking; });
        if (!anyMarked) ++unmarked;
    }
    std::set<int> kept;
    for (const auto& [voice, count] : counts) {
        if (count.first >= leastUnmarkedReadings && count.second >= unmarkedShare * count.first) kept.insert(voice);
    }
    if (kept.size() > mostUnmarkedVoices) return {};
    return kept;
}

} // namespace tovrin
