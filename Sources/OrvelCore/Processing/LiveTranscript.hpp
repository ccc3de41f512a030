#pragma once

#include <memory>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Transcription/RecordingTranscript.hpp"

namespace tovrin {

class LiveTranscription;

// The live transcription of a recording as the post-recording queue uses it after the stop:
// what it holds so far, finishing it for its transcript, or dropping it. Main thread, except
// `segments`, which is safe from any thread.
class LiveTranscript {
public:
    virtual ~LiveTranscript() = default;

    virtual bool usesWhisper() const = 0; // else the platform's live speech engine
    virtual std::string engineName() const = 0;
    virtual int windows() const = 0;
    virtual double decodeSeconds() const = 0;
    virtual std::vector<RecordingTranscript::Segment> segments() const = 0;
    // Stops it, waits for its decoding to end, and gives its transcript or the failure that
    // stopped it; the completion runs once, on the main queue.
    virtual void finish(Completion<RecordingTranscript> completion) = 0;
    virtual void cancel() = 0;
};

std::shared_ptr<LiveTranscript> liveTranscript(std::shared_ptr<LiveTranscription> transcription);

} // namespace tovrin
