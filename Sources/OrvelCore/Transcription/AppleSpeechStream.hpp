#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Platform/LiveSpeechEngine.hpp"
#include "OrvelCore/Transcription/AudioTimeline.hpp"
#include "OrvelCore/Transcription/RecordingTranscript.hpp"

namespace tovrin {

class StreamError final : public std::runtime_error {
public:
    enum class Case { unsupportedLocale, noAudioFormat };

    StreamError(Case errorCase, const std::string& localeID)
        : std::runtime_error(errorCase == Case::unsupportedLocale ? "unsupportedLocale(\"" + localeID + "\")"
                                                                  : std::string("noAudioFormat"))
        , m_case(errorCase) {}

    Case errorCase() const { return m_case; }

private:
    Case m_case;
};

// Live recognition of one recording with the platform's speech engine: the timeline's audio
// is fed every half second in ranges of at least 0.25 s and dropped once fed; each final result
// comes back as one transcript segment. The schedule runs on the main queue, the engine's
// calls on the stream's own queue; `stop` and `cancel` may be called from any thread.
class AppleSpeechStream : public std::enable_shared_from_this<AppleSpeechStream> {
public:
    using OnSegments = std::function<void(std::vector<RecordingTranscript::Segment>)>;

    AppleSpeechStream(std::string localeID, std::shared_ptr<AudioTimeline> timeline, OnSegments onSegments,
                      LiveSpeechEngine& engine, MainQueue& mainQueue,
                      std::shared_ptr<AudioResamplerFactory> resamplers = nullptr);
    ~AppleSpeechStream();

    // Sets up and feeds until the audio up to the stop time is recognised and delivered, or
    // soon after `cancel`. The completion runs on the main queue with the set-up's or the
    // engine's error.
    void run(Completion<void> completion);

    // The end of the recorded audio; feeding stops there.
    void stopAt(double seconds);
    void cancel();

private:
    void setUp();
    void feedPass();
    void feedRange(double from, double to);
    void feedOnQueue(const std::vector<float>& samples);
    static void releaseOnMain(std::shared_ptr<AppleSpeechStream> self);
    void complete(Result<void> result);

    const std::string m_localeID;
    std::shared_ptr<AudioTimeline> m_timeline;
    OnSegments m_onSegments;
    LiveSpeechEngine& m_engine;
    MainQueue& m_mainQueue;
    std::shared_ptr<AudioResamplerFactory> m_resamplers;

    std::mutex m_lock; // guards the two below
    std::optional<double> m_stopAt;
    bool m_cancelled = false;

    // On the stream's queue.
    std::unique_ptr<LiveSpeechAnalysis> m_analysis;
    std::unique_ptr<AudioResampler> m_converter;
    // On the main queue.
    double m_fed = 0;
    Completion<void> m_completion;
    bool m_ended = false;

    SerialQueue m_queue{"tovrin.live-speech"};
};

} // namespace tovrin
