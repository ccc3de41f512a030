#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Transcription/Transcriber.hpp"

namespace tovrin {

// A transcriber whose answers the test gives: every request waits in `requests` until the
// test calls `succeed` or `fail`, or `answer` answers at once. A completion is let go once
// called, as a real transcriber's is: the caller's may hold the transcriber itself. Those
// never answered go with `forgetUnanswered`, which a fixture calls as it ends.
class FakeTranscriber final : public Transcriber {
public:
    struct Request {
        std::vector<float> samples;
        TranscriptionContext context;
        Completion<Transcript> completion;
        bool answered = false;
    };

    const std::string& modelID() const override { return m_modelID; }

    void transcribe(std::vector<float> samples, TranscriptionContext context,
                    Completion<Transcript> completion) override {
        std::unique_lock lock(m_mutex);
        requests.push_back({std::move(samples), std::move(context), std::move(completion)});
        if (answer) {
            const std::size_t index = requests.size() - 1;
            auto respond = answer;
            lock.unlock();
            respond(*this, index);
        }
    }

    void succeed(std::size_t index, std::string text) {
        Transcript transcript;
        transcript.text = std::move(text);
        answerWith(index, std::move(transcript));
    }
    void succeed(std::size_t index, std::string text, const TranscriberTimings& timings) {
        Transcript transcript;
        transcript.text = std::move(text);
        transcript.timings = timings;
        answerWith(index, std::move(transcript));
    }
    void answerWith(std::size_t index, Transcript transcript) {
        Request& request = requests.at(index);
        request.answered = true;
        std::exchange(request.completion, nullptr)(Result<Transcript>::success(std::move(transcript)));
    }
    void fail(std::size_t index, std::exception_ptr error) {
        Request& request = requests.at(index);
        request.answered = true;
        std::exchange(request.completion, nullptr)(Result<Transcript>::failure(std::move(error)));
    }
    void forgetUnanswered() {
        std::lock_guard lock(m_mutex);
        for (Request& request : requests) request.completion = nullptr;
    }
    std::size_t count() const {
        std::lock_guard lock(m_mutex);
        return requests.size();
    }

    std::function<void(FakeTranscriber&, std::size_t)> answer;
    std::vector<Request> requests;

private:
    mutable std::mutex m_mutex;
    std::string m_modelID = "fake";
};

} // namespace tovrin
