#include "OrvelCore/Processing/SpeakerIdentification.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Processing/Diarizer.hpp"
#include "OrvelCore/Processing/MeetingFrames.hpp"
#include "OrvelCore/Processing/RecordingAudio.hpp"
#include "OrvelCore/Transcription/ChannelVote.hpp"
#include "OrvelCore/Transcription/TileLabel.hpp"

namespace tovrin {
namespace {

using Who = SpeakerLabels::Who;
using Clock = std::chrono::steady_clock;

constexpr int sampleRate = 16000;
constexpr float silence = -50;     // dB; system audio never above it counts as silent
constexpr double readingLag = 0.5; // a tile mark shows what was heard half a second earlier
constexpr int leastCountedReadings = 3;
constexpr double readingAgreement = 0.6;
constexpr int firstClaimedVoice = -1000;

std::string seconds(Clock::time_point since) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - since).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", elapsed);
    return text;
}

std::vector<VoiceTurn> withoutAsides(std::vector<VoiceTurn> turns) {
    const std::set<int> asides = VoiceTurn::asideVoices(turns);
    std::erase_if(turns, [&](const VoiceTurn& turn) { return asides.count(turn.voice) > 0; });
    return turns;
}

bool confirmed(const std::string& name, const std::vector<std::string>& attendees, const std::string& transcriptText) {
    if (attendees.empty()) return true;
    const bool invited = std::any_of(attendees.begin(), attendees.end(), [&](const std::string& attendee) {
        return TileLabel::namesMatch(attendee, name);
    });
    return invited || TileLabel::sharesFirstName(name, transcriptText);
}

std::size_t distinctNames(const std::map<int, std::string>& voices) {
    std::set<std::string> names;
    for (const auto& [voice, name] : voices)
        names.insert(name);
    return names.size();
}

} // namespace

SpeakerIdentification::Sources SpeakerIdentification::Sources::of(MediaReader& media, Diarizer& diarizer,
                                                                  TextRecognizer* text) {
    Sources sources;
    sources.trackCount = [&media](const std::filesystem::path& file) { return media.audioTrackCount(file); };
    sources.readTrack = [&media](const std::filesystem::path& file, std::size_t track, const SampleSink& sink) {
        RecordingAudio(media).readTrack(file, track, sink);
    };
    sources.diarize = [&diarizer](const SampleFeed& samples) { return diarizer.diarize(samples); };
    if (text) {
        sources.frameReadings = [&media, text](const std::filesystem::path& file) {
            return MeetingFrames::readings(media, file, *text);
        };
    }
    return sources;
}

SpeakerIdentification::SpeakerIdentification(Sources sources)
    : m_sources(std::move(sources)) {}

RecordingTranscript SpeakerIdentification::identify(const Input& input) const {
    const RecordingTranscript& transcript = input.transcript;
    if (transcript.segments.empty()) return transcript;
    const Clock::time_point started = Clock::now();

    // Each pass reads the tracks it needs again, so no channel is ever held whole.
    Channels pair;
    std::vector<float> microphoneLevels;
    std::vector<float> systemLevels;
    bool channelPath = false;
    try {
        pair = channels(input.media, input.hasMicrophone, input.hasSystemAudio);
        if (pair.microphone && pair.systemAudio) {
            systemLevels = levels(input.media, *pair.systemAudio);
            channelPath =
                std::any_of(systemLevels.begin(), systemLevels.end(), [](float level) { return level > silence; });
            if (channelPath) microphoneLevels = levels(input.media, *pair.microphone);
        }
    } catch (...) {
        Log::warning("recording: could not tell the speakers apart: " + exceptionDescription(std::current_exception()));
        return transcript;
    }
    if (!pair.microphone && !pair.systemAudio) return transcript;

    Whose whose;
    if (channelPath) {
        whose = whoByChannel(transcript.segments, microphoneLevels, systemLevels, feed(input.media, *pair.systemAudio));
    } else {
        const std::size_t only = pair.microphone ? *pair.microphone : *pair.systemAudio;
        try {
            whose = whoByVoice(transcript.segments, feed(input.media, only));
        } catch (...) {
            Log::warning("recording: could not tell the speakers apart: " +
                         exceptionDescription(std::current_exception()));
            return transcript;
        }
    }
    const bool singleChannel = !channelPath;

    const CallNames names = callNames(whose.turns, input.media, input.callApplication, input.ownNames, input.attendees,
                                      transcript.plainText(), singleChannel, input.readings);
    const AppliedNames applied =
        applyCallNames(whose.whos, transcript.segments, names, input.attendees, input.ownNames, singleChannel);
    const SpeakerLabels::Assignment assignment =
        SpeakerLabels::assign(applied.whos, transcript.segments, applied.ownerLabel, singleChannel, applied.voiceNames);

    Log::info("recording: speakers " +
              (assignment.roster ? rosterSummary(*assignment.roster, applied.voiceNames) : std::string("unknown")) +
              " in " + seconds(started) + " s");
    return RecordingTranscript{transcript.language, assignment.segments, assignment.roster};
}

SpeakerIdentification::Channels SpeakerIdentification::channels(const std::filesystem::path& media, bool hasMicrophone,
                                                                bool hasSystemAudio) const {
    const std::size_t tracks = m_sources.trackCount(media);
    Channels pair;
    if (hasMicrophone) {
        if (tracks >= 1) pair.microphone = 0;
        if (hasSystemAudio && tracks >= 2) pair.systemAudio = 1;
        return pair;
    }
    if (hasSystemAudio && tracks >= 1) pair.systemAudio = 0;
    return pair;
}

std::vector<float> SpeakerIdentification::levels(const std::filesystem::path& media, std::size_t track) const {
    ChannelVote::LevelMeter meter(sampleRate);
    m_sources.readTrack(media, track, [&meter](std::span<const float> buffer) { meter.add(buffer); });
    return meter.take();
}

SampleFeed SpeakerIdentification::feed(const std::filesystem::path& media, std::size_t track) const {
    return [this, media, track](const SampleSink& sink) { m_sources.readTrack(media, track, sink); };
}

SpeakerIdentification::Whose
SpeakerIdentification::whoByChannel(const std::vector<RecordingTranscript::Segment>& segments,
                                    std::span<const float> microphoneLevels, std::span<const float> systemLevels,
                                    const SampleFeed& systemAudio) const {
    std::vector<std::optional<ChannelVote::Side>> votes;
    for (const auto& segment : segments)
        votes.push_back(ChannelVote::vote(microphoneLevels, systemLevels, segment.start, segment.end));

    Whose whose;
    const bool othersSpoke = std::find(votes.begin(), votes.end(), ChannelVote::Side::others) != votes.end();
    if (othersSpoke) {
        try {
            whose.turns = withoutAsides(m_sources.diarize(systemAudio));
        } catch (...) {
            // The others' segments then share one voice; the failure is not hidden.
            Log::warning("recording: could not tell the other voices apart: " +
                         exceptionDescription(std::current_exception()));
        }
    }
    for (std::size_t index = 0; index < segments.size(); ++index) {
        if (!votes[index]) {
            whose.whos.push_back(Who::unknown());
        } else if (*votes[index] == ChannelVote::Side::me) {
            whose.whos.push_back(Who::me());
        } else {
            const auto voice = VoiceTurn::dominantVoice(whose.turns, segments[index].start, segments[index].end);
            whose.whos.push_back(Who::other(voice.value_or(0)));
        }
    }
    return whose;
}

SpeakerIdentification::Whose
SpeakerIdentification::whoByVoice(const std::vector<RecordingTranscript::Segment>& segments,
                                  const SampleFeed& samples) const {
    Whose whose;
    whose.turns = withoutAsides(m_sources.diarize(samples));
    for (const auto& segment : segments) {
        const auto voice = VoiceTurn::dominantVoice(whose.turns, segment.start, segment.end);
        whose.whos.push_back(voice ? Who::other(*voice) : Who::unknown());
    }
    return whose;
}

SpeakerIdentification::CallNames
SpeakerIdentification::callNames(const std::vector<VoiceTurn>& turns, const std::filesystem::path& media,
                                 const std::optional<std::string>& callApplication,
                                 const std::vector<std::string>& ownNames, const std::vector<std::string>& attendees,
                                 const std::string& transcriptText, bool singleChannel,
                                 const std::optional<std::vector<FrameReading>>& readings) const {
    if (!callApplication || turns.empty()) return {};
    const Clock::time_point started = Clock::now();

    std::vector<FrameReading> raw;
    if (readings) {
        raw = *readings;
    } else {
        try {
            if (m_sources.frameReadings) raw = m_sources.frameReadings(media);
        } catch (...) {
            Log::warning("recording: could not read the call's names: " +
                         exceptionDescription(std::current_exception()));
            return {};
        }
    }

    CallNames names;
    names.readings = FrameReading::unifyNames(raw);
    const std::vector<std::string> people = FrameReading::personNames(names.readings);
    names.me = TileLabel::firstMatch(people, ownNames);
    for (const auto& [voice, name] : FrameReading::voiceNames(turns, names.readings, people)) {
        if (confirmed(name, attendees, transcriptText)) names.voices[voice] = name;
    }
    if (singleChannel && names.me) {
        for (const int voice : FrameReading::unmarkedVoices(turns, names.readings, people, names.me))
            names.voices.try_emplace(voice, *names.me);
    }

    const auto speaking = std::count_if(names.readings.begin(), names.readings.end(), [](const FrameReading& reading) {
        return TileLabel::soleSpeaker(reading.labels).has_value();
    });
    Log::info("recording: call names: " + std::to_string(people.size()) + " on the tiles, " + std::to_string(speaking) +
              " of " + std::to_string(names.readings.size()) + " frames show who speaks, " +
              std::to_string(distinctNames(names.voices)) + " voices named in " + seconds(started) + " s" +
              (readings ? " (frames read while recording)" : ""));

    for (const std::string& person : people) {
        if (person == names.me || confirmed(person, attendees, transcriptText)) names.people.push_back(person);
    }
    return names;
}

SpeakerIdentification::AppliedNames
SpeakerIdentification::applyCallNames(std::vector<SpeakerLabels::Who> whos,
                                      const std::vector<RecordingTranscript::Segment>& segments, const CallNames& names,
                                      const std::vector<std::string>& attendees,
                                      const std::vector<std::string>& ownNames, bool singleChannel) {
    std::map<int, std::string> voices = names.voices;
    std::map<std::string, int> claimed;
    for (std::size_t index = 0; index < segments.size() && index < whos.size(); ++index) {
        if (!singleChannel && whos[index].kind == Who::Kind::me) continue;
        const auto& segment = segments[index];

        std::map<std::string, int> counts; // by name: the first sorting name wins a tie
        int total = 0;
        for (const FrameReading& reading : names.readings) {
            const double heard = reading.time - readingLag;
            if (!(segment.start <= heard && heard < segment.end)) continue;
            const auto speaker = TileLabel::soleSpeaker(reading.labels);
            if (!speaker || std::find(names.people.begin(), names.people.end(), *speaker) == names.people.end())
                continue;
            ++counts[*speaker];
            ++total;
        }
        if (total == 0) continue;
        const auto best = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        if (best->second < leastCountedReadings || best->second < readingAgreement * total) continue;
        const std::string& person = best->first;
        if (whos[index].kind == Who::Kind::other) {
            const auto named = voices.find(whos[index].voice);
            if (named != voices.end() && named->second == person) continue;
        }

        int voice = 0;
        if (const auto already = claimed.find(person); already != claimed.end()) {
            voice = already->second;
        } else {
            const auto existing =
                std::find_if(voices.begin(), voices.end(), [&](const auto& entry) { return entry.second == person; });
            voice = existing != voices.end() ? existing->first : firstClaimedVoice - static_cast<int>(claimed.size());
        }
        claimed[person] = voice;
        voices[voice] = person;
        whos[index] = Who::other(voice);
    }
    if (!claimed.empty())
        Log::info("recording: " + std::to_string(claimed.size()) + " people given segments the call marked as theirs");

    for (auto& [voice, name] : voices) {
        if (name != names.me) name = TileLabel::preferredSpelling(name, attendees);
    }
    if (names.me) {
        for (Who& who : whos) {
            if (who.kind != Who::Kind::other) continue;
            const auto named = voices.find(who.voice);
            if (named != voices.end() && named->second == *names.me) who = Who::me();
        }
        std::erase_if(voices, [&](const auto& entry) { return entry.second == *names.me; });
    }

    const bool recorderHeard =
        std::any_of(whos.begin(), whos.end(), [](const Who& who) { return who.kind == Who::Kind::me; });
    std::string owner = singleChannel && !recorderHeard ? "Me" : TileLabel::meName(names.me, ownNames);
    return {std::move(whos), std::move(voices), std::move(owner)};
}

std::vector<std::string> SpeakerIdentification::ownNames(const TeamSettings& team,
                                                         const std::optional<std::string>& accountName) {
    std::vector<std::string> names;
    for (const std::string& name : {team.hostedMemberName, team.memberName, accountName.value_or("")}) {
        std::string clean = trimmed(name);
        if (!clean.empty()) names.push_back(std::move(clean));
    }
    return names;
}

std::vector<std::string> SpeakerIdentification::ownNames(const TeamSettings& team) {
    return ownNames(team, accountFullName());
}

std::optional<std::string> SpeakerIdentification::accountFullName() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    if (found->pw_gecos == nullptr) return std::nullopt;
    std::string comment = found->pw_gecos;
    const std::string name = trimmed(comment.substr(0, comment.find(',')));
    if (name.empty()) return std::nullopt;
    return name;
}

std::string SpeakerIdentification::rosterSummary(const SpeakerRoster& roster,
                                                 const std::map<int, std::string>& voiceNames) {
    const std::size_t speakers = (roster.me ? 1 : 0) + roster.others.size();
    const std::size_t named = distinctNames(voiceNames);
    return std::to_string(speakers) + ", " + (named == 0 ? std::string("none") : std::to_string(named)) + " named";
}

} // namespace tovrin
