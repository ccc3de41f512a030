#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

// One timed piece of a transcript, in seconds from the start of the recording. It sits this
// low because the live recording state keeps segments too, not only the transcript.
struct TranscriptSegment {
    double start = 0;
    double end = 0;
    std::string text;                   // as the transcriber wrote it
    std::optional<std::string> speaker; // "Me", a person's name or "Speaker N"; none when unknown

    static TranscriptSegment fromJson(const Json& object) {
        TranscriptSegment segment;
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
    bool operator==(const TranscriptSegment&) const = default;
};

} // namespace tovrin
