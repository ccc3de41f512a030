#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Platform/SpeechEngine.hpp"
#include "OrvelCore/Transcription/RecordingTranscript.hpp"
#include "OrvelCore/Transcription/TranscriptionContext.hpp"

namespace tovrin {

class WhisperTranscriber;

// What the post-recording queue asks of a speech transcriber: its model, whether its engine is
// loaded, loading it, transcribing a whole recording and retiring it. Completions run once,
// on the main queue; segment callbacks may come from the transcriber's own thread.
class ProcessingTranscriber {
public:
    using Segments = std::vector<RecordingTranscript::Segment>;

    virtual ~ProcessingTranscriber() = default;

    virtual const std::string& modelID() const = 0;
    // Safe from any thread.
    virtual bool isLoaded() const = 0;
    virtual void warmUp(Completion<void> completion) = 0;
    // The transcriber is never used again; a loaded engine gives its memory back.
    virtual void retire(Completion<void> completion) = 0;
    // `audio` is read on the transcriber's own thread, as often as the decode needs.
    virtual void transcribeRecording(std::shared_ptr<SpeechAudio> audio, TranscriptionContext context,
                                     std::function<void(Segments)> onSegments,
                                     Completion<RecordingTranscript> completion) = 0;

    // The transcriber behind `whisper`, or the one this adapter wraps.
    virtual std::shared_ptr<WhisperTranscriber> whisper() const { return nullptr; }
};

// The on-device Whisper transcriber as the queue uses it.
std::shared_ptr<ProcessingTranscriber> processingTranscriber(std::shared_ptr<WhisperTranscriber> transcriber);

} // namespace tovrin
