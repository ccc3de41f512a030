#include "OrvelCore/Transcription/AppleSpeechStream.hpp"

#include <chrono>
#include <cmath>

#include "OrvelCore/Transcription/CleanTranscriptText.hpp"

namespace tovrin {
namespace {

constexpr auto feedInterval = std::chrono::milliseconds(500);
const AudioFormat sourceFormat{AudioTimeline::sampleRate, 1};

} // namespace

AppleSpeechStream::AppleSpeechStream(std::string localeID, std::shared_ptr<AudioTimeline> timeline,
                                     OnSegments onSegments, LiveSpeechEngine& engine, MainQueue& mainQueue,
                                     std::shared_ptr<AudioResamplerFactory> resamplers)
    : m_localeID(std::move(localeID))
    , m_timeline(std::move(timeline))
    , m_onSegments(std::move(onSegments))
    , m_engine(engine)
    , m_mainQueue(mainQueue)
    , m_resamplers(std::move(resamplers)) {}

AppleSpeechStream::~AppleSpeechStream() = default;

void AppleSpeechStream::stopAt(double seconds) {
    std::lock_guard lock(m_lock);
    m_stopAt = seconds;
}

void AppleSpeechStream::cancel() {
    std::lock_guard lock(m_lock);
    m_cancelled = true;
}

void AppleSpeechStream::run(Completion<void> completion) {
    m_completion = std::move(completion);
    // Work on the stream's queue hands its reference back to the main queue, so the stream is
    // never destroyed on its own queue.
    m_queue.post([self = shared_from_this()]() mutable {
        auto result = Result<void>::capture([&] { self->setUp(); });
        MainQueue& mainQueue = self->m_mainQueue;
        mainQueue.post([self = std::move(self), result] {
            if (!result.ok()) {
                self->complete(result);
                return;
            }
            self->feedPass();
        });
    });
}

void AppleSpeechStream::setUp() {
    const auto locale = m_engine.supportedLocale(m_localeID);
    if (!locale) throw StreamError(StreamError::Case::unsupportedLocale, m_localeID);
    m_engine.installAssets(*locale);
    const auto format = m_engine.audioFormat(*locale);
    if (!format) throw StreamError(StreamError::Case::noAudioFormat, m_localeID);
    auto onResult = [weak = weak_from_this()](const LiveSpeechResult& result) {
        const auto self = weak.lock();
        if (!self || !result.isFinal) return;
        std::string text = cleanTranscriptText(result.text);
        if (text.empty()) return;
        const double start = std::isfinite(result.start) ? result.start : 0.0;
        const double end =
            std::isfinite(result.start + result.duration) ? result.start + result.duration : result.start;
        // A result that cannot be placed on the recording's clock would disorder the transcript.
        if (!std::isfinite(start) || !std::isfinite(end)) return;
        if (self->m_onSegments) self->m_onSegments({{start, end, std::move(text), std::nullopt}});
    };
    m_analysis = m_engine.start(*locale, *format, onResult);
    if (!(*format == sourceFormat) && m_resamplers) {
        try {
            m_converter = m_resamplers->make(sourceFormat, *format);
        } catch (const std::exception&) {
            m_converter.reset(); // fed in the source format, unconverted
        }
    }
}

void AppleSpeechStream::feedPass() {
    if (m_ended) return;
    std::optional<double> stop;
    bool cancelled = false;
    {
        std::lock_guard lock(m_lock);
        stop = m_stopAt;
        cancelled = m_cancelled;
    }
    if (cancelled) {
        m_queue.post([self = shared_from_this()]() mutable {
            if (self->m_analysis) self->m_analysis->cancel();
            releaseOnMain(std::move(self));
        });
        complete(Result<void>::success());
        return;
    }
    if (!stop) {
        const double end = m_timeline->duration();
        if (end - m_fed >= 0.25) {
            feedRange(m_fed, end);
            m_timeline->drop(end);
            m_fed = end;
        }
        m_mainQueue.after(feedInterval, [self = shared_from_this()] { self->feedPass(); });
        return;
    }
    if (*stop > m_fed) {
        feedRange(m_fed, *stop);
        m_timeline->drop(*stop);
        m_fed = *stop;
    }
    m_queue.post([self = shared_from_this()]() mutable {
        auto result = Result<void>::capture([&] {
            if (self->m_analysis) self->m_analysis->finish();
        });
        MainQueue& mainQueue = self->m_mainQueue;
        mainQueue.post([self = std::move(self), result] { self->complete(result); });
    });
}

void AppleSpeechStream::feedRange(double from, double to) {
    std::vector<float> samples = m_timeline->read(from, to);
    if (samples.empty()) return;
    m_queue.post([self = shared_from_this(), samples = std::move(samples)]() mutable {
        self->feedOnQueue(samples);
        releaseOnMain(std::move(self));
    });
}

void AppleSpeechStream::feedOnQueue(const std::vector<float>& samples) {
    if (!m_analysis) return;
    if (!m_converter) {
        m_analysis->feed(samples);
        return;
    }
    std::vector<float> converted;
    try {
        m_converter->convert(samples, [&](std::span<const float> output) {
            converted.insert(converted.end(), output.begin(), output.end());
        });
    } catch (const std::exception&) {
        return; // this range is skipped; it still counts as fed
    }
    if (!converted.empty()) m_analysis->feed(converted);
}

void AppleSpeechStream::releaseOnMain(std::shared_ptr<AppleSpeechStream> self) {
    MainQueue& mainQueue = self->m_mainQueue;
    mainQueue.post([self = std::move(self)] {});
}

void AppleSpeechStream::complete(Result<void> result) {
    if (m_ended) return;
    m_ended = true;
    if (auto completion = std::exchange(m_completion, nullptr)) completion(result);
}

} // namespace tovrin
