#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Transcription/ModelLoadStatus.hpp"
#include "OrvelCore/Transcription/TranscriptionModel.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"

namespace tovrin {

// Changes the dictation model while the program runs: a new transcriber downloads and warms up
// in the background while the old one keeps serving, and is swapped in only while dictation
// is idle; the old one is then unloaded. A newer choice overtakes an older one. Main thread only.
class ModelSwitcher {
public:
    // The dictation engine as the switcher sees it.
    class Dictation {
    public:
        virtual ~Dictation() = default;
        virtual bool isIdle() const = 0; // neither recording nor transcribing
        virtual void setTranscriber(std::shared_ptr<Transcriber> transcriber) = 0;
    };

    struct Services {
        MainQueue& mainQueue;
        std::function<std::shared_ptr<WhisperTranscriber>(const TranscriptionModel&)> makeTranscriber;
        std::function<bool(const TranscriptionModel&)> isCached;
    };

    ModelSwitcher(Services services, TranscriptionModel model, std::shared_ptr<WhisperTranscriber> transcriber,
                  ModelLoadStatus& status);
    ~ModelSwitcher();
    ModelSwitcher(const ModelSwitcher&) = delete;
    ModelSwitcher& operator=(const ModelSwitcher&) = delete;

    const TranscriptionModel& model() const { return m_model; }
    const std::shared_ptr<WhisperTranscriber>& transcriber() const { return m_transcriber; }
    int generation() const { return m_generation; }
    bool isLoading() const { return m_load != nullptr; }

    // The engine whose transcriber is replaced; attached once it exists.
    std::weak_ptr<Dictation> controller;

    // A new value of the settings' model id (absent: the recommended model).
    void select(const std::optional<std::string>& id);

private:
    struct LoadTask {
        bool cancelled = false;
        MainQueue::TimerID timer = 0;
    };

    void prepare(std::shared_ptr<WhisperTranscriber> transcriber, TranscriptionModel model, int generation,
                 std::shared_ptr<LoadTask> task);
    void waitForIdle(std::shared_ptr<WhisperTranscriber> transcriber, TranscriptionModel model, int generation,
                     std::shared_ptr<LoadTask> task);
    void fail(const std::shared_ptr<WhisperTranscriber>& transcriber, const TranscriptionModel& model, int generation,
              const std::shared_ptr<LoadTask>& task, const std::exception_ptr& error);
    void publish(ModelLoadStatus::Phase phase, const TranscriptionModel& model, int generation);
    void reportProgress(double fraction, const TranscriptionModel& model, int generation);
    void commit(const TranscriptionModel& model, std::shared_ptr<WhisperTranscriber> transcriber);

    Services m_services;
    TranscriptionModel m_model;
    std::shared_ptr<WhisperTranscriber> m_transcriber;
    ModelLoadStatus& m_status;
    std::shared_ptr<LoadTask> m_load;
    int m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovrin
