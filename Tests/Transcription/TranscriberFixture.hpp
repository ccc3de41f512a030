#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelCore/Transcription/ModelStorage.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"
#include "Support/BackgroundWork.hpp"
#include "Support/EnvironmentMap.hpp"
#include "Support/FakeSpeechEngine.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/ModelHubServer.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {

// A transcriber over the fake engine, with a local model hub that holds a small file for every
// catalogue model, and folders of its own.
class TranscriberFixture : public ::testing::Test {
protected:
    TranscriberFixture()
        : hub("ggerganov/whisper.cpp", "89abcdef0123456789abcdef0123456789abcdef") {
        for (const auto& entry : ModelRegistry::models())
            hub.addFile(*ModelStorage::hubFileName(*entry.engineID), "model file of " + entry.id);
        variables["HOME"] = (folder / "home").string();
        variables["XDG_DATA_HOME"] = (folder / "data").string();
        variables["XDG_CONFIG_HOME"] = (folder / "config").string();
    }

    // Decodes and warm-ups finish on the transcribers' queues, which hand their last reference
    // back to the main queue; they end before the fixture's fakes go.
    void TearDown() override { settleBackgroundWork(queue); }

    Paths::Environment environment() const { return environmentOf(variables); }

    std::shared_ptr<WhisperTranscriber> makeTranscriber(TranscriptionModel model,
                                                        WhisperTuning tuning = WhisperTuning::standard()) {
        return WhisperTranscriber::make(
            {.mainQueue = queue,
             .engine = engine,
             .hub = std::make_shared<ModelHubClient>(hub.baseURL(), ModelHubClient::Options{}),
             .environment = environment()},
            std::move(model), tuning);
    }
    std::shared_ptr<WhisperTranscriber> makeTranscriber(const char* id) {
        return makeTranscriber(*ModelRegistry::find(id));
    }

    // Waits (running the main queue) for a completion and returns its result.
    template <class T>
    struct Outcome {
        std::optional<Result<T>> result;
        Completion<T> completion() {
            return [this](Result<T> value) { result.emplace(std::move(value)); };
        }
    };
    template <class T>
    Result<T> await(Outcome<T>& outcome) {
        queue.runUntil([&] { return outcome.result.has_value(); });
        return std::move(*outcome.result);
    }

    // Waits for a state that a background thread reaches without posting to the main queue.
    void waitFor(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            queue.runPending();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the background state was not reached";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Result<Transcript> transcribe(WhisperTranscriber& transcriber, std::vector<float> samples,
                                  TranscriptionContext context = {}) {
        Outcome<Transcript> outcome;
        transcriber.transcribe(std::move(samples), std::move(context), outcome.completion());
        return await(outcome);
    }

    TemporaryFolder folder;
    std::map<std::string, std::string> variables;
    ModelHubServer hub;
    FakeSpeechEngine engine;
    ManualMainQueue queue;
    LogCapture log;
};

// Seconds of audio at 16 kHz: silence with a tone of amplitude 0.5 between `from` and `to`.
inline std::vector<float> speech(double seconds, double from, double to) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000), 0.0f);
    for (auto index = static_cast<std::size_t>(from * 16000); index < static_cast<std::size_t>(to * 16000); ++index)
        samples[index] = (index % 2 == 0) ? 0.5f : -0.5f;
    return samples;
}

} // namespace tovrin
