#pragma once

#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Transcription/Transcript.hpp"

namespace tovrin {

// A post-processor of dictation transcripts (the dictionary replacements, the clean-up).
// `process` calls its completion once, on the main queue, and never with an error: a step
// that cannot do its work hands the transcript back as it came.
class TranscriptProcessor {
public:
    virtual ~TranscriptProcessor() = default;
    virtual void process(Transcript transcript, Completion<Transcript> completion) = 0;
    // Whether the step may send the text off this computer (to a language-model engine).
    // Words meant for a password field never pass such a step.
    virtual bool sendsTextOffDevice() const = 0;
};

} // namespace tovrin
