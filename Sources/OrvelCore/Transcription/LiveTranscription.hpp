#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Platform/AudioBuffer.hpp"
#include "OrvelCore/Platform/LiveSpeechEngine.hpp"
#include "OrvelCore/Transcription/AudioTimeline.hpp"
#include "OrvelCore/Transcription/ChunkStitcher.hpp"
#include "OrvelCore/Transcription/LiveMeeting.hpp"
#include "OrvelCore/Transcription/RecordingTranscript.hpp"
#include "OrvelCore/Transcription/TranscriptionContext.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"

namespace tovrin {

class AppleSpeechStream;

class LiveError final : public std::runtime_error {
public:
    enum class Case { engineFailed, cancelled };

    static LiveError engineFailed(const std::string& message) { return LiveError(Case::engineFailed, message); }
    static LiveError cancelled() { return LiveError(Case::cancelled, "cancelled"); }

    Case errorCase() const { return m_case; }

private:
    LiveError(Case errorCase, const std::string& message)
        : std::runtime_error(errorCase == Case::engineFailed ? "engineFailed(\"" + message + "\")" : message)
        , m_case(errorCase) {}
    Case m_case;
};

// Transcribes a meeting while it is recorded, so that the transcript is ready when it stops:
// overlapping Whisper windows chosen and stitched by a ChunkStitcher, or the platform's live
// speech engine. The recording controller feeds every captured buffer with its time and source;
// the pipeline calls `finish` after the stop and transcribes the recorded file instead when it
// fails. The Whisper loop runs on the main queue (a pass every half second while it waits for
// audio), its decodes on the transcriber's queue. `add`, `stop`, `cancel` and the readers are
// safe from any thread; `start` and `finish` are called on the main thread.
class LiveTranscription final : public LiveMeeting::Session, public std::enable_shared_from_this<LiveTranscription> {
    struct Private {};

public:
    struct WhisperEngine {
        std::shared_ptr<WhisperTranscriber> transcriber;
        TranscriptionContext context;
    };
    struct AppleEngine {
        std::string locale;
    };
    using Engine = std::variant<WhisperEngine, AppleEngine>;
    using Segments = std::vector<RecordingTranscript::Segment>;
    using OnSegments = std::function<void(Segments)>;

    struct Services {
        MainQueue& mainQueue;
        LiveSpeechEngine& speech;
        std::shared_ptr<AudioResamplerFactory> resamplers;
    };

    static constexpr double eagerStep = 10.0;

    static std::shared_ptr<LiveTranscription> make(Services services, Engine engine, OnSegments onSegments = {});
    LiveTranscription(Private, Services services, Engine engine, OnSegments onSegments);
    ~LiveTranscription() override;

    void start();
    void add(const AudioBuffer& buffer, double seconds, int source);
    void add(std::span<const float> samples16k, double seconds, int source);
    void stop();
    void finish(Completion<RecordingTranscript> completion);
    void cancel();

    bool eager() const;
    void setEager(bool eager) override;
    bool usesWhisper() const { return std::holds_alternative<WhisperEngine>(m_engine); }
    std::string engineName() const;

    const AudioTimeline& timeline() const override { return *m_timeline; }
    Segments segments() const override;
    double committedEnd() const override;
    std::optional<std::string> language() const;
    double decodeSeconds() const { return m_decodeSeconds; }
    int windows() const { return m_windows; }

private:
    void pass();
    void decodeWindow(ChunkStitcher::Window window, bool final);
    void transcribeWindow(ChunkStitcher::Window window, bool final, std::vector<float> samples);
    void commit(const Segments& segments, ChunkStitcher::Window window, bool final, const std::vector<float>& samples);
    bool isCancelled() const;
    void loopFailed(const std::exception_ptr& error);
    void fail(const std::exception_ptr& error);
    void endLoop();
    void completeFinishes();

    Services m_services;
    const Engine m_engine;
    OnSegments m_onSegments;
    std::shared_ptr<AudioTimeline> m_timeline;

    mutable std::mutex m_lock; // guards the stitcher, `stopped`, `failure` and the language
    ChunkStitcher m_stitcher;
    std::optional<std::string> m_language;
    bool m_stopped = false;
    std::exception_ptr m_failure;

    // Main thread.
    std::optional<std::string> m_prompt;
    bool m_languageChosen = false;
    bool m_loopRunning = false;
    bool m_loopCancelled = false;
    MainQueue::TimerID m_timer = 0;
    std::vector<Completion<RecordingTranscript>> m_finishes;
    std::shared_ptr<AppleSpeechStream> m_apple;
    double m_decodeSeconds = 0;
    int m_windows = 0;
};

} // namespace tovrin
