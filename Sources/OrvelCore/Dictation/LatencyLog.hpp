#pragma once

#include <functional>
#include <string>

#include "OrvelCore/Dictation/DictationRecords.hpp"

namespace tovrin {

// Puts one timing line in the diagnostic log for every finished dictation: how long the user
// waited from releasing the key to seeing text, and where that time went.
class LatencyLog final : public DictationObserver {
public:
    using Write = std::function<void(const std::string& line)>;

    // The default writes through Log::info.
    explicit LatencyLog(Write write = defaultWrite());

    void dictationFinished(const DictationResult& result) override;

    // "⏱ 812 ms release→text · 3.0 s audio · stop 12 · pre 5 · enc 120 · dec 80 · post 1 ·
    // process 3 · deliver 4 ms · lang en · 21 tokens · 1 window · 0 fallbacks"
    static std::string line(const DictationResult& result);

    static Write defaultWrite();

private:
    Write m_write;
};

} // namespace tovrin
