#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Platform/DiarizationEngine.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"
#include "OrvelCore/Transcription/FrameReading.hpp"
#include "OrvelCore/Transcription/RecordingTranscript.hpp"
#include "OrvelCore/Transcription/VoiceTurn.hpp"

namespace tovrin {

class Diarizer;
class MediaReader;
class TextRecognizer;

// The speaker pass after a recording: decides for every segment of a transcript who spoke,
// from the loudness of the microphone against the system audio, the diarized voices of one
// channel and the names a call shows on its tiles, and labels the transcript with a roster.
// It keeps no state between calls and never fails: a failure is logged and the transcript
// comes back as it went in. Every operation blocks (it reads and diarizes the recording's
// sound), so callers run it off the main thread; several passes may run at once.
class SpeakerIdentification {
public:
    // Where the pass gets the recording's sound, voices and call frames.
    struct Sources {
        // How many audio tracks the media has (MediaReader).
        std::function<std::size_t(const std::filesystem::path& media)> trackCount;
        // One audio track on the recording's timeline, a buffer at a time (RecordingAudio).
        std::function<void(const std::filesystem::path& media, std::size_t track, const SampleSink& sink)> readTrack;
        // The voice turns of one channel, fed a buffer at a time (Diarizer).
        std::function<std::vector<VoiceTurn>(const SampleFeed& samples)> diarize;
        // The tiles of the call's frames, one reading per second of video (MeetingFrames).
        std::function<std::vector<FrameReading>(const std::filesystem::path& media)> frameReadings;

        // The recording's sound through `media`, voices through `diarizer` and, with a text
        // recogniser, the call's tiles from its video. The parts must outlive the pass.
        static Sources of(MediaReader& media, Diarizer& diarizer, TextRecognizer* text);
    };

    struct Input {
        RecordingTranscript transcript;
        std::filesystem::path media;
        bool hasMicrophone = false;                        // the first audio track is the microphone
        bool hasSystemAudio = false;                       // a system-audio track follows (or stands alone)
        std::optional<std::string> callApplication;        // the call application's name; none outside a call
        std::vector<std::string> ownNames;                 // the names the user goes by
        std::vector<std::string> attendees;                // people invited to the overlapping calendar meeting
        std::optional<std::vector<FrameReading>> readings; // frames read while recording
    };

    // The audio tracks of the two channels; the sound is read from them as it is needed,
    // never held whole.
    struct Channels {
        std::optional<std::size_t> microphone;
        std::optional<std::size_t> systemAudio;
    };

    struct Whose {
        std::vector<SpeakerLabels::Who> whos; // one per segment
        std::vector<VoiceTurn> turns;         // the diarized turns without aside voices
    };

    struct CallNames {
        std::map<int, std::string> voices;  // confirmed names of diarized voices
        std::optional<std::string> me;      // the user's tile name
        std::vector<FrameReading> readings; // the readings with one spelling per person
        std::vector<std::string> people;    // confirmed people on the tiles, first seen first
        bool operator==(const CallNames&) const = default;
    };

    struct AppliedNames {
        std::vector<SpeakerLabels::Who> whos;
        std::map<int, std::string> voiceNames;
        std::string ownerLabel;
    };

    explicit SpeakerIdentification(Sources sources);

    // The transcript with labelled segments and a roster; unchanged without segments, without
    // audio or when the sound cannot be told apart.
    RecordingTranscript identify(const Input& input) const;

    // The microphone and system-audio tracks of the media; throws the reader's error.
    Channels channels(const std::filesystem::path& media, bool hasMicrophone, bool hasSystemAudio) const;

    // The loudness of one track, one level per 0.1 s (ChannelVote); throws the reader's error.
    std::vector<float> levels(const std::filesystem::path& media, std::size_t track) const;

    // One track of the media as a feed for the diarizer.
    SampleFeed feed(const std::filesystem::path& media, std::size_t track) const;

    // The user against the others by the louder channel; the others' segments go to the
    // diarized voices of the system audio (voice 0 where no voice overlaps, and for all of
    // them when the system audio cannot be diarized, which is logged as a warning).
    Whose whoByChannel(const std::vector<RecordingTranscript::Segment>& segments,
                       std::span<const float> microphoneLevels, std::span<const float> systemLevels,
                       const SampleFeed& systemAudio) const;

    // Every segment to the diarized voice of one channel; throws when diarization fails.
    Whose whoByVoice(const std::vector<RecordingTranscript::Segment>& segments, const SampleFeed& samples) const;

    // The names of the voices from the call's tiles, confirmed by the attendees or the
    // transcript. Reads the media's frames when `readings` is none. Never fails.
    CallNames callNames(const std::vector<VoiceTurn>& turns, const std::filesystem::path& media,
                        const std::optional<std::string>& callApplication, const std::vector<std::string>& ownNames,
                        const std::vector<std::string>& attendees, const std::string& transcriptText,
                        bool singleChannel, const std::optional<std::vector<FrameReading>>& readings) const;

    // Gives segments to the people the call marked as speaking, settles the spelling of
    // names, turns the user's own voice into the recorder, and chooses the owner label.
    static AppliedNames applyCallNames(std::vector<SpeakerLabels::Who> whos,
                                       const std::vector<RecordingTranscript::Segment>& segments,
                                       const CallNames& names, const std::vector<std::string>& attendees,
                                       const std::vector<std::string>& ownNames, bool singleChannel);

    // The names the user goes by: the hosted member name, the member name and the account's
    // full name, trimmed, empty ones dropped.
    static std::vector<std::string> ownNames(const TeamSettings& team, const std::optional<std::string>& accountName);
    static std::vector<std::string> ownNames(const TeamSettings& team);

    // The full name of the user's account (the first field of its comment), or none.
    static std::optional<std::string> accountFullName();

    // "3, 2 named": the speakers of the roster and the distinct names of the map.
    static std::string rosterSummary(const SpeakerRoster& roster, const std::map<int, std::string>& voiceNames);

private:
    Sources m_sources;
};

} // namespace tovrin
