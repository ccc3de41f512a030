#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "OrvelCore/Platform/AudioBuffer.hpp"

namespace tovrin {

// One recognition result of the live speech engine: its text and audio time range.
struct LiveSpeechResult {
    bool isFinal = false;
    std::string text;
    double start = 0;    // seconds from the first audio fed; may be not finite
    double duration = 0; // may be not finite
};

// A running recognition. Calls come from one thread at a time.
class LiveSpeechAnalysis {
public:
    virtual ~LiveSpeechAnalysis() = default;
    // Audio in the format the analysis was started with.
    virtual void feed(std::span<const float> samples) = 0;
    // Ends the input, waits until every result has been delivered; throws the engine's error.
    virtual void finish() = 0;
    // Ends at once; later results are not delivered.
    virtual void cancel() = 0;
};

// A platform's on-device streaming speech recogniser, an alternative to Whisper windows for
// live transcription. Linux has none: its implementation reports unavailable. Every call may
// block and is made off the main thread.
class LiveSpeechEngine {
public:
    virtual ~LiveSpeechEngine() = default;

    virtual bool isAvailable() const = 0;
    // The supported locale equivalent to an identifier; none when it has none.
    virtual std::optional<std::string> supportedLocale(const std::string& localeID) = 0;
    // Installs the locale's language assets when they are missing; throws the engine's error.
    virtual void installAssets(const std::string& locale) = 0;
    // The best audio format for the locale's recogniser; none when there is none.
    virtual std::optional<AudioFormat> audioFormat(const std::string& locale) = 0;
    // Starts recognising; `onResult` is called from the engine's thread for each result.
    virtual std::unique_ptr<LiveSpeechAnalysis> start(const std::string& locale, AudioFormat format,
                                                      std::function<void(const LiveSpeechResult&)> onResult) = 0;
};

} // namespace tovrin
