#include "OrvelCore/Transcription/LiveTranscription.hpp"

#include <chrono>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Transcription/AppleSpeechStream.hpp"

namespace tovrin {
namespace {

constexpr auto passInterval = std::chrono::milliseconds(500);

bool isLiveCancellation(const std::exception_ptr& error) {
    if (isCancellation(error)) return true;
    try {
        std::rethrow_exception(error);
    } catch (const LiveError& live) {
        return live.errorCase() == LiveError::Case::cancelled;
    } catch (...) {
        return false;
    }
}

} // namespace

std::shared_ptr<LiveTranscription> LiveTranscription::make(Services services, Engine engine, OnSegments onSegments) {
    return std::make_shared<LiveTranscription>(Private{}, std::move(services), std::move(engine),
                                               std::move(onSegments));
}

LiveTranscription::LiveTranscription(Private, Services services, Engine engine, OnSegments onSegments)
    : m_services(std::move(services))
    , m_engine(std::move(engine))
    , m_onSegments(std::move(onSegments))
    , m_timeline(std::make_shared<AudioTimeline>(m_services.resamplers)) {}

LiveTranscription::~LiveTranscription() = default;

std::string LiveTranscription::engineName() const {
    if (const auto* apple = std::get_if<AppleEngine>(&m_engine)) return "apple-speech (" + apple->locale + ")";
    return std::get<WhisperEngine>(m_engine).transcriber->modelID();
}

bool LiveTranscription::eager() const {
    std::lock_guard lock(m_lock);
    return m_stitcher.step == eagerStep;
}

void LiveTranscription::setEager(bool eager) {
    std::lock_guard lock(m_lock);
    m_stitcher.step = eager ? eagerStep : ChunkStitcher().step;
}

LiveTranscription::Segments LiveTranscription::segments() const {
    std::lock_guard lock(m_lock);
    return m_stitcher.segments;
}

double LiveTranscription::committedEnd() const {
    std::lock_guard lock(m_lock);
    return m_stitcher.committedEnd;
}

std::optional<std::string> LiveTranscription::language() const {
    std::lock_guard lock(m_lock);
    return m_language;
}

void LiveTranscription::start() {
    if (const auto* apple = std::get_if<AppleEngine>(&m_engine)) {
        if (!m_services.speech.isAvailable()) {
            fail(std::make_exception_ptr(LiveError::engineFailed("this system has no live speech engine")));
            return;
        }
        auto onSegments = [weak = weak_from_this(), locale = apple->locale](Segments batch) {
            const auto self = weak.lock();
            if (!self || batch.empty()) return;
            {
                std::lock_guard lock(self->m_lock);
                self->m_language = locale.substr(0, 2);
                self->m_stitcher.append(batch);
            }
            if (self->m_onSegments) self->m_onSegments(std::move(batch));
        };
        m_apple = std::make_shared<AppleSpeechStream>(apple->locale, m_timeline, onSegments, m_services.speech,
                                                      m_services.mainQueue, m_services.resamplers);
        m_loopRunning = true;
        m_apple->run([self = shared_from_this()](Result<void> result) {
            if (!result.ok() && !isLiveCancellation(result.error())) self->fail(result.error());
            self->endLoop();
        });
        return;
    }
    const auto& whisper = std::get<WhisperEngine>(m_engine);
    // The model warms up beside the loop, which does not wait for it; a failure shows later.
    whisper.transcriber->warmUp({}, {});
    m_loopRunning = true;
    m_services.mainQueue.post([self = shared_from_this()] { self->pass(); });
}

void LiveTranscription::pass() {
    m_timer = 0;
    bool stopped = false;
    bool ended = false;
    {
        std::lock_guard lock(m_lock);
        ended = m_loopCancelled || m_failure;
        stopped = m_stopped;
    }
    // Ending the loop completes waiting finishes, which take the lock themselves.
    if (ended) return endLoop();
    const double available = m_timeline->duration();
    std::optional<ChunkStitcher::Window> window;
    {
        std::lock_guard lock(m_lock);
        window = m_stitcher.nextWindow(available, stopped);
    }
    if (!window) {
        if (stopped) {
            endLoop();
            return;
        }
        m_timer = m_services.mainQueue.after(passInterval, [self = shared_from_this()] { self->pass(); });
        return;
    }
    decodeWindow(*window, stopped && window->upper >= available - 0.001);
}

void LiveTranscription::decodeWindow(ChunkStitcher::Window window, bool final) {
    std::vector<float> samples = m_timeline->read(window.lower, window.upper);
    if (!AudioTimeline::hasVoice(samples)) {
        commit({}, window, final, samples);
        m_services.mainQueue.post([self = shared_from_this()] { self->pass(); });
        return;
    }
    if (m_languageChosen) {
        transcribeWindow(window, final, std::move(samples));
        return;
    }
    const auto& whisper = std::get<WhisperEngine>(m_engine);
    whisper.transcriber->recordingLanguage(samples, whisper.context,
                                           [self = shared_from_this(), window, final,
                                            samples](Result<WhisperTranscriber::RecordingLanguage> result) mutable {
                                               if (self->isCancelled()) return self->endLoop();
                                               if (!result.ok()) {
                                                   self->loopFailed(result.error());
                                                   return;
                                               }
                                               {
                                                   std::lock_guard lock(self->m_lock);
                                                   self->m_language = result.value().language;
                                               }
                                               self->m_prompt = result.value().prompt;
                                               self->m_languageChosen = true;
                                               self->transcribeWindow(window, final, std::move(samples));
                                           });
}

void LiveTranscription::transcribeWindow(ChunkStitcher::Window window, bool final, std::vector<float> samples) {
    const auto& whisper = std::get<WhisperEngine>(m_engine);
    const auto started = std::chrono::steady_clock::now();
    const std::optional<std::string> language = this->language();
    whisper.transcriber->transcribeWindow(
        samples, window.lower, language, m_prompt,
        [self = shared_from_this(), window, final, samples, started](Result<WhisperTranscriber::Segments> result) {
            // A cancelled transcription takes nothing more from a decode that was under way.
            if (self->isCancelled()) return self->endLoop();
            self->m_decodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            ++self->m_windows;
            if (!result.ok()) {
                self->loopFailed(result.error());
                return;
            }
            self->commit(result.value(), window, final, samples);
            self->pass();
        });
}

void LiveTranscription::commit(const Segments& windowSegments, ChunkStitcher::Window window, bool final,
                               const std::vector<float>& samples) {
    const auto hasVoice = [&samples, lower = window.lower](double from, double to) {
        const auto count = static_cast<double>(samples.size());
        const auto first = static_cast<std::size_t>(std::max(0.0, (from - lower) * AudioTimeline::sampleRate));
        const auto last = static_cast<std::size_t>(std::min(count, (to - lower) * AudioTimeline::sampleRate));
        if (first >= last) return false;
        return AudioTimeline::hasVoice(std::span<const float>(samples).subspan(first, last - first));
    };
    Segments committed;
    double keepFrom = 0;
    {
        std::lock_guard lock(m_lock);
        committed = m_stitcher.add(windowSegments, window, final, hasVoice);
        keepFrom = m_stitcher.committedEnd - m_stitcher.overlap - 1.0;
    }
    m_timeline->drop(keepFrom);
    if (!committed.empty() && m_onSegments) m_onSegments(std::move(committed));
}

bool LiveTranscription::isCancelled() const {
    std::lock_guard lock(m_lock);
    return m_loopCancelled;
}

void LiveTranscription::loopFailed(const std::exception_ptr& error) {
    if (!isLiveCancellation(error)) fail(error);
    endLoop();
}

void LiveTranscription::fail(const std::exception_ptr& error) {
    if (isLiveCancellation(error)) return;
    {
        std::lock_guard lock(m_lock);
        if (!m_failure) m_failure = error;
    }
    m_timeline->drop(m_timeline->duration());
    Log::warning("live transcription stopped: " + exceptionDescription(error) +
                 "; the file will be transcribed instead");
}

void LiveTranscription::add(const AudioBuffer& buffer, double seconds, int source) {
    {
        std::lock_guard lock(m_lock);
        if (m_failure) return;
    }
    m_timeline->add(buffer, seconds, source);
}

void LiveTranscription::add(std::span<const float> samples16k, double seconds, int source) {
    {
        std::lock_guard lock(m_lock);
        if (m_failure) return;
    }
    m_timeline->add(samples16k, seconds, source);
}

void LiveTranscription::stop() {
    {
        std::lock_guard lock(m_lock);
        if (m_stopped) return;
        m_stopped = true;
    }
    if (m_apple) {
        m_apple->stopAt(m_timeline->duration());
        return;
    }
    // A loop waiting for its next pass goes on at once with the rest of the audio.
    m_services.mainQueue.post([self = shared_from_this()] {
        if (self->m_timer == 0 || !self->m_loopRunning) return;
        self->m_services.mainQueue.cancel(self->m_timer);
        self->pass();
    });
}

void LiveTranscription::cancel() {
    {
        std::lock_guard lock(m_lock);
        m_stopped = true;
        m_failure = std::make_exception_ptr(LiveError::cancelled());
        m_loopCancelled = true;
    }
    m_timeline->drop(m_timeline->duration());
    if (m_apple) m_apple->cancel();
    m_services.mainQueue.post([self = shared_from_this()] {
        // A loop waiting for its next pass ends now; one waiting for a decode ends when it returns.
        if (self->m_timer != 0) {
            self->m_services.mainQueue.cancel(self->m_timer);
            self->m_timer = 0;
            self->endLoop();
        }
    });
}

void LiveTranscription::endLoop() {
    if (!m_loopRunning) return;
    m_loopRunning = false;
    if (m_timer != 0) m_services.mainQueue.cancel(m_timer);
    m_timer = 0;
    completeFinishes();
}

void LiveTranscription::finish(Completion<RecordingTranscript> completion) {
    stop();
    if (completion) m_finishes.push_back(std::move(completion));
    if (!m_loopRunning) m_services.mainQueue.post([self = shared_from_this()] { self->completeFinishes(); });
}

void LiveTranscription::completeFinishes() {
    if (m_loopRunning) return;
    auto finishes = std::exchange(m_finishes, {});
    if (finishes.empty()) return;
    std::exception_ptr failure;
    RecordingTranscript transcript;
    {
        std::lock_guard lock(m_lock);
        failure = m_failure;
        transcript.language = m_language;
        transcript.segments = m_stitcher.segments;
    }
    for (auto& completion : finishes) {
        completion(failure ? Result<RecordingTranscript>::failure(failure)
                           : Result<RecordingTranscript>::success(transcript));
    }
}

} // namespace tovrin
