#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Processing/ProcessingTranscriber.hpp"

namespace tovrin {

// A transcriber whose loads end when the test says and whose transcriptions answer what the
// test scripted. Completions are posted to the main queue, as a real transcriber does.
class FakeProcessingTranscriber final : public ProcessingTranscriber {
public:
    FakeProcessingTranscriber(MainQueue& mainQueue, std::string modelID)
        : m_mainQueue(mainQueue)
        , m_modelID(std::move(modelID)) {}

    // What `transcribeRecording` answers: a transcript, or the failure's text.
    std::function<RecordingTranscript(const std::vector<float>& samples)> onTranscribe = [](const std::vector<float>&) {
        return RecordingTranscript{"en", {{0, 1, "hello", std::nullopt}}, std::nullopt};
    };
    std::optional<std::string> transcribeFailure;
    // Holds transcriptions until `releaseTranscriptions`.
    bool holdTranscriptions = false;
    // Segments handed to the segment callback before answering.
    std::vector<RecordingTranscript::Segment> streamed;

    std::atomic<bool> loaded{false};
    int warmUps = 0;
    int transcriptions = 0;
    bool retired = false;
    std::vector<std::size_t> sampleCounts;

    const std::string& modelID() const override { return m_modelID; }
    bool isLoaded() const override { return loaded; }
    void warmUp(Completion<void> completion) override {
        ++warmUps;
        m_loads.push_back(std::move(completion));
    }
    void retire(Completion<void> completion) override {
        retired = true;
        loaded = false;
        m_mainQueue.post([completion = std::move(completion)] {
            if (completion) completion(Result<void>::success());
        });
    }
    void transcribeRecording(std::shared_ptr<SpeechAudio> audio, TranscriptionContext,
                             std::function<void(Segments)> onSegments,
                             Completion<RecordingTranscript> completion) override {
        std::vector<float> samples = audio->whole();
        ++transcriptions;
        sampleCounts.push_back(samples.size());
        if (onSegments && !streamed.empty()) onSegments(streamed);
        auto answer = [this, samples = std::move(samples), completion = std::move(completion)] {
            if (transcribeFailure) {
                completion(Result<RecordingTranscript>::failure(
                    std::make_exception_ptr(std::runtime_error(*transcribeFailure))));
                return;
            }
            completion(Result<RecordingTranscript>::success(onTranscribe(samples)));
        };
        if (holdTranscriptions) {
            m_held.push_back(std::move(answer));
            return;
        }
        m_mainQueue.post(std::move(answer));
    }

    bool loading() const { return !m_loads.empty(); }
    // Ends the loads under way, with the engine loaded or with a failure.
    void finishLoads(std::optional<std::string> failure = std::nullopt) {
        auto loads = std::move(m_loads);
        m_loads.clear();
        if (!failure) loaded = true;
        for (auto& completion : loads) {
            m_mainQueue.post([completion = std::move(completion), failure] {
                if (failure) {
                    completion(Result<void>::failure(std::make_exception_ptr(std::runtime_error(*failure))));
                } else {
                    completion(Result<void>::success());
                }
            });
        }
    }
    void releaseTranscriptions() {
        auto held = std::move(m_held);
        m_held.clear();
        for (auto& answer : held)
            m_mainQueue.post(std::move(answer));
    }
    // Answers the oldest held transcription only.
    void releaseOneTranscription() {
        if (m_held.empty()) return;
        m_mainQueue.post(std::move(m_held.front()));
        m_held.erase(m_held.begin());
    }
    std::size_t heldTranscriptions() const { return m_held.size(); }
    // Drops the loads and transcriptions never answered, whose completions may hold this
    // transcriber: a fixture calls it as it ends.
    void forgetUnanswered() {
        m_loads.clear();
        m_held.clear();
    }

private:
    MainQueue& m_mainQueue;
    std::string m_modelID;
    std::vector<Completion<void>> m_loads;
    std::vector<std::function<void()>> m_held;
};

} // namespace tovrin
