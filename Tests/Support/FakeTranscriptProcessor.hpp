#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Transcription/TranscriptProcessor.hpp"

namespace tovrin {

// A transcript processor that appends its mark to every text with words in it, so the order
// of processors shows, and keeps each text it was given. `offDevice` says whether it stands
// for a step that sends the text to an engine.
class FakeTranscriptProcessor final : public TranscriptProcessor {
public:
    FakeTranscriptProcessor(std::string mark, bool offDevice)
        : m_mark(std::move(mark))
        , m_offDevice(offDevice) {}

    void process(Transcript transcript, Completion<Transcript> completion) override {
        seen.push_back(transcript.text);
        if (transcript.text.find_first_not_of(" \n") != std::string::npos) transcript.text += m_mark;
        completion(Result<Transcript>::success(std::move(transcript)));
    }
    bool sendsTextOffDevice() const override { return m_offDevice; }

    std::vector<std::string> seen;

private:
    std::string m_mark;
    bool m_offDevice;
};

} // namespace tovrin
