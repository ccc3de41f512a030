#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Processing/SpeakerRoster.hpp"

namespace tovrin {

// The transcript of a recording. This holds the segment record that live transcription and
// the live state share; the whole record with its roster and rendering grows around it.
struct RecordingTranscript {
    // One timed piece of the transcript, in seconds from the start of the recording.
    struct Segment {
        double start = 0;
        double end = 0;
        std::string text;
        std::optional<std::string> speaker;

        static Segment fromJson(const Json& object) {
            Segment segment;
            json::read(object, "start", segment.start);
            json::read(object, "end", segment.end);
            json::read(object, "text", segment.text);
            json::read(object, "speaker", segment.speaker);
            return segment;
        }
        Json toJson() const {
            Json object = {{"start", start}, {"end", end}, {"text", text}};
            if (speaker) object["speaker"] = *speaker;
            return object;
        }
        bool operator==(const Segment&) const = default;
    };

    std::optional<std::string> language;
    std::vector<Segment> segments;
    std::optional<SpeakerRoster> roster;

    bool operator==(const RecordingTranscript&) const = default;
};

} // namespace tovrin
