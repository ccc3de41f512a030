#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Transcription/Transcript.hpp"
#include "OrvelCore/Transcription/TranscriptionContext.hpp"

namespace tovrin {

// How the dictation engine holds its transcriber.
class Transcriber {
public:
    virtual ~Transcriber() = default;

    // The catalogue id of the model, fixed when the transcriber is made; safe from any thread.
    virtual const std::string& modelID() const = 0;

    // Transcribes 16 kHz mono samples; the completion runs once, on the main queue.
    virtual void transcribe(std::vector<float> samples, TranscriptionContext context,
                            Completion<Transcript> completion) = 0;
};

} // namespace tovrin
