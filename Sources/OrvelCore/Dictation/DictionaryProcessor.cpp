#include "OrvelCore/Dictation/DictionaryProcessor.hpp"

namespace tovrin {

Transcript DictionaryProcessor::process(const Transcript& transcript) {
    const DictionaryReplacer replacer = m_store.current().replacer;
    return Transcript{replacer.apply(transcript.text), std::nullopt};
}

void DictionaryProcessor::process(Transcript transcript, Completion<Transcript> completion) {
    completion(Result<Transcript>::success(process(transcript)));
}

} // namespace tovrin
