#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Platform/SpeechEngine.hpp"
#include "OrvelCore/Transcription/ModelHubClient.hpp"
#include "OrvelCore/Transcription/RecordingTranscript.hpp"
#include "OrvelCore/Transcription/Transcriber.hpp"
#include "OrvelCore/Transcription/TranscriberError.hpp"
#include "OrvelCore/Transcription/TranscriptionModel.hpp"
#include "OrvelCore/Transcription/WhisperTuning.hpp"

namespace tovrin {

// The one adapter to the on-device Whisper engine. Each instance serves one catalogue model for
// its whole life: it loads the model on first need (fetching it from the model hub when it is
// not on the disk), in one shared load, and runs its decodes one at a time, first come, first
// served, on its own queue "tovrin.whisper" (the decode gate). A dictation therefore waits for a
// live window in progress, and the next window waits for the dictation.
//
// Every operation may be called from any thread and returns at once; its completion runs once,
// on the main queue. Segment and progress callbacks run on the engine's or the hub client's
// threads and must be safe there. Work that is under way keeps the transcriber alive.
class WhisperTranscriber final : public Transcriber, public std::enable_shared_from_this<WhisperTranscriber> {
    struct Private {};

public:
    struct Services {
        MainQueue& mainQueue;
        SpeechEngine& engine;
        std::shared_ptr<const ModelHubClient> hub;
        Paths::Environment environment = Paths::processEnvironment;
        // Ends a load's download when requested (the command line's Ctrl-C); the application
        // gives none, so its loads always run to their end.
        std::stop_token stop = {};
    };

    struct RecordingLanguage {
        std::optional<std::string> language;
        std::optional<std::string> prompt;
        bool operator==(const RecordingLanguage&) const = default;
    };
    using Segments = std::vector<RecordingTranscript::Segment>;
    using Progress = std::function<void(double fraction)>;

    static std::shared_ptr<WhisperTranscriber> make(Services services, TranscriptionModel model,
                                                    WhisperTuning tuning = WhisperTuning::standard());
    WhisperTranscriber(Private, Services services, TranscriptionModel model, WhisperTuning tuning);
    ~WhisperTranscriber() override;

    const std::string& modelID() const override { return m_modelID; }
    const TranscriptionModel& model() const { return m_model; }
    const WhisperTuning& tuning() const { return m_tuning; }

    bool isLoaded() const;

    // Called on the main queue after each load that leaves the engine ready, whoever asked for
    // it (the warm-up, a dictation, a recording's transcript), so that whatever said the model
    // could not be loaded can say so no longer. One observer; empty to stop. Any thread.
    void whenLoaded(std::function<void()> observer);

    // Makes sure the engine is loaded. A load in flight is shared by every caller (only the first
    // caller's progress is attached to it); a failed load leaves nothing behind. Returns at once
    // when loaded or retired.
    void warmUp(Progress progress, Completion<void> completion);

    // Retires the transcriber (it never loads again) and frees the engine; a decode in progress
    // keeps its own reference until it ends.
    void unload(Completion<void> completion = {});

    // One dictation: trimmed to speech, framed with silence, decoded in the chosen language.
    void transcribe(std::vector<float> samples, TranscriptionContext context,
                    Completion<Transcript> completion) override;

    // A whole recording; `onSegments` receives new segments while the engine works.
    void transcribeRecording(std::vector<float> samples, TranscriptionContext context,
                             std::function<void(Segments)> onSegments, Completion<RecordingTranscript> completion);
    // The same for audio read in passes on the transcriber's thread (a long recording read from
    // its file), so that the decode holds its chunk rather than the recording. The reader's
    // errors fail the completion.
    void transcribeRecordingFrom(std::shared_ptr<SpeechAudio> audio, TranscriptionContext context,
                             std::function<void(Segments)> onSegments, Completion<RecordingTranscript> completion);

    // The language and decoding prompt for a recording, detected on the samples when the plan asks.
    void recordingLanguage(std::vector<float> samples, TranscriptionContext context,
                           Completion<RecordingLanguage> completion);

    // One live window, its segment times shifted by `offset` onto the recording's clock.
    void transcribeWindow(std::vector<float> samples, double offset, std::optional<std::string> language,
                          std::optional<std::string> prompt, Completion<Segments> completion);

    // Model storage (see ModelStorage), for the current layout.
    static bool isCached(const TranscriptionModel& model,
                         const Paths::Environment& environment = Paths::processEnvironment);
    static bool hasFormerModels(const Paths::Environment& environment = Paths::processEnvironment);
    static void migrateModels(std::ostream& out, const Paths::Environment& environment = Paths::processEnvironment);

    // The prompt's token ids: the tokenizer's encoding of a blank and the trimmed prompt, without
    // special tokens; none for no prompt, an empty one, or a model without a tokenizer.
    static std::optional<std::vector<std::int32_t>> promptTokens(const std::optional<std::string>& prompt,
                                                                 const SpeechModel& engine);

private:
    struct LanguageChoice {
        std::optional<std::string> language;
        std::optional<std::string> prompt;
        bool detected = false;
    };

    template <class T>
    void exclusive(Completion<T> completion, std::function<T(SpeechModel&)> body);
    std::shared_ptr<SpeechModel> engineForDecode();
    Result<void> loadNow();
    void loadBody(const Progress& progress, std::shared_ptr<SpeechModel>& loaded);

    LanguageChoice chooseLanguage(std::span<const float> audio, const TranscriptionContext& context,
                                  SpeechModel& engine);
    SpeechDecodingOptions decodingOptions(const std::optional<std::string>& language,
                                          const std::optional<std::string>& prompt, const SpeechModel& engine,
                                          bool timestamps, SpeechChunking chunking) const;
    std::optional<std::string> onlyLanguage() const;

    Transcript decodeDictation(std::vector<float> samples, const TranscriptionContext& context, SpeechModel& engine);
    RecordingTranscript decodeRecording(SpeechAudio& audio, const TranscriptionContext& context,
                                        const std::function<void(Segments)>& onSegments, SpeechModel& engine);

    static void releaseOnMain(std::shared_ptr<WhisperTranscriber> self);

    Services m_services;
    const std::string m_modelID;
    const TranscriptionModel m_model;
    const WhisperTuning m_tuning;

    mutable std::mutex m_mutex;
    std::shared_ptr<SpeechModel> m_pipeline;
    bool m_retired = false;
    bool m_loadOwed = false; // a load was asked for and has not ended
    Progress m_loadProgress;
    std::vector<Completion<void>> m_loadWaiters;
    std::function<void()> m_whenLoaded;

    SerialQueue m_queue{"tovrin.whisper"};
};

} // namespace tovrin
