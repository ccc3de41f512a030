#pragma once

#include "OrvelCore/Dictation/DictionaryStore.hpp"
#include "OrvelCore/Transcription/TranscriptProcessor.hpp"

namespace tovrin {

// The first transcript processor of dictation: replaces every heard form of the user
// dictionary by its word and respells dictionary words heard in other letter case. It checks
// the dictionary file first, so an edit applies to the next dictation. The work is done at
// once; the completion is called before `process` returns.
class DictionaryProcessor final : public TranscriptProcessor {
public:
    explicit DictionaryProcessor(DictionaryStore& store)
        : m_store(store) {}

    // The transcript with the replacements made and no timings.
    void process(Transcript transcript, Completion<Transcript> completion) override;
    Transcript process(const Transcript& transcript);
    bool sendsTextOffDevice() const override { return false; }

    DictionaryStore& store() { return m_store; }

private:
    DictionaryStore& m_store;
};

} // namespace tovrin
