#include "OrvelCore/Transcription/LiveSpeakers.hpp"

#include <algorithm>
#include <map>

#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Transcription/ChannelVote.hpp"

namespace tovrin {
namespace LiveSpeakers {

std::optional<std::string> screenName(const std::vector<FrameReading>& readings, double start, double end) {
    std::map<std::string, int> counts;
    std::vector<std::string> order;
    int named = 0;
    for (const FrameReading& reading : readings) {
        if (reading.time < start - 0.5 || reading.time > end + 0.5) continue;
        const auto name = TileLabel::soleSpeaker(reading.labels);
        if (!name || !TileLabel::looksLikeName(*name)) continue;
        ++named;
        if (counts[*name]++ == 0) order.push_back(*name);
    }
    std::optional<std::string> best;
    int bestCount = 0;
    for (const std::string& name : order) {
        if (counts[name] > bestCount) {
            best = name;
            bestCount = counts[name];
        }
    }
    if (!best || bestCount < 2 || bestCount < 0.6 * named) return std::nullopt;
    return best;
}

Who speaker(std::span<const float> microphone, std::span<const float> systemAudio,
            const std::vector<FrameReading>& readings, const std::vector<std::string>& user, double start, double end) {
    const auto name = screenName(readings, start, end);
    std::optional<std::string> userOnScreen;
    if (name) userOnScreen = TileLabel::firstMatch(FrameReading::personNames(readings), user);

    const bool systemHeard =
        std::any_of(systemAudio.begin(), systemAudio.end(), [](float level) { return level > -50; });
    if (systemHeard) {
        const auto side = ChannelVote::vote(microphone, systemAudio, start, end);
        if (!side) return Who::unknown();
        if (*side == ChannelVote::Side::me) return Who::me();
        if (!name || name == userOnScreen) return Who::other();
        return Who::other(name);
    }
    if (!name) return Who::unknown();
    if (name == userOnScreen) return Who::me();
    return Who::other(name);
}

std::vector<LiveTurn> turns(const std::vector<RecordingTranscript::Segment>& segments, const std::vector<Who>& speakers,
                            std::size_t maxCharacters, double maxGap) {
    std::vector<LiveTurn> result;
    std::vector<std::size_t> lengths; // characters of each turn's text
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const auto& segment = segments[index];
        const std::string text = trimmed(segment.text);
        if (text.empty()) continue;
        const bool close = !result.empty() && segment.start - result.back().end <= maxGap;
        Who who = index < speakers.size() ? speakers[index] : Who::unknown();
        if (who.kind == Who::Case::unknown) who = close ? result.back().who : Who::unknown();
        const std::size_t length = Unicode::characterCount(text);
        if (close && result.back().who == who && lengths.back() + length < maxCharacters) {
            result.back().end = segment.end;
            result.back().text += " " + text;
            lengths.back() += 1 + length;
            continue;
        }
        result.push_back({who, segment.start, segment.end, text});
        lengths.push_back(length);
    }
    return result;
}

RecordingTranscript transcript(const std::vector<RecordingTranscript::Segment>& segments,
                               const std::vector<Who>& speakers, const std::optional<std::string>& ownLabel,
                               const std::string& othersLabel) {
    RecordingTranscript result;
    result.segments = segments;
    const bool allUnknown =
        std::all_of(speakers.begin(), speakers.end(), [](const Who& who) { return who.kind == Who::Case::unknown; });
    if (speakers.size() != segments.size() || allUnknown) return result;

    std::optional<std::string> last;
    bool anyMe = false;
    std::vector<std::string> others;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        std::optional<std::string> label;
        switch (speakers[index].kind) {
        case Who::Case::me:
            anyMe = true;
            label = ownLabel;
            break;
        case Who::Case::other: label = speakers[index].name.value_or(othersLabel); break;
        case Who::Case::unknown: label = last; break;
        }
        result.segments[index].speaker = label;
        if (!label) continue;
        last = label;
        if (label != ownLabel && std::find(others.begin(), others.end(), *label) == others.end())
            others.push_back(*label);
    }
    result.roster = SpeakerRoster{anyMe ? ownLabel : std::nullopt, others, {}};
    return result;
}

} // namespace LiveSpeakers

std::string liveNotesPrompt(std::string_view prompt) {
    constexpr std::string_view instructions =
        "This time stdin has two parts. After \"NOTES SO FAR\" come notes already written this way for the recording "
        "up to the time given; after \"TRANSCRIPT FROM\" comes the transcript of what was said since. Optional VISUAL "
        "EVIDENCE is separate, timestamped screen text, not another speaker. Write the notes for the whole recording, "
        "up to the end of the transcript: keep every relevant fact of the notes so far with its timestamp unless the "
        "new part corrects it, add what the new part says under the topics it belongs to or under new ones, and merge "
        "and reorder so it reads as one set of notes, not two, removing repetition and incidental digressions: never "
        "drop a specific relevant requirement or commitment (a date, a number, a name, an item of a list) to make it "
        "shorter, and let the topics grow with the recording as the length guidance says. Tasks, decisions and "
        "questions from both parts go in one list each; a question the new part answers is no longer open. Previous "
        "notes are a fallible draft: correct their title and project identity when source evidence contradicts them. "
        "A hypothetical example, quoted prompt or historical case study does not identify the current client. If the "
        "client's identity is unclear, use a neutral heading rather than propagating an unverified name.";
    return std::string(prompt) + "\n\n" + std::string(instructions);
}

} // namespace tovrin
