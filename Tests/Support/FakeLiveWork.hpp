#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Processing/LiveMeetingNotes.hpp"
#include "OrvelCore/Processing/LiveTranscript.hpp"
#include "OrvelCore/Transcription/LiveCallFrames.hpp"

namespace tovrin {

// A live transcription that answers its finish with a scripted transcript or failure.
class FakeLiveTranscript final : public LiveTranscript {
public:
    explicit FakeLiveTranscript(MainQueue& mainQueue)
        : m_mainQueue(mainQueue) {}

    bool whisper = true;
    std::vector<RecordingTranscript::Segment> held{{0, 1, "live so far", std::nullopt}};
    RecordingTranscript result{"en", {{0, 2, "live words", std::nullopt}}, std::nullopt};
    std::optional<std::string> failure;
    int finishes = 0;
    bool cancelled = false;

    bool usesWhisper() const override { return whisper; }
    std::string engineName() const override { return whisper ? "Whisper" : "the platform speech engine"; }
    int windows() const override { return 3; }
    double decodeSeconds() const override { return 4.4; }
    std::vector<RecordingTranscript::Segment> segments() const override { return held; }
    void finish(Completion<RecordingTranscript> completion) override {
        ++finishes;
        m_mainQueue.post([this, completion = std::move(completion)] {
            if (failure) {
                completion(Result<RecordingTranscript>::failure(std::make_exception_ptr(std::runtime_error(*failure))));
            } else {
                completion(Result<RecordingTranscript>::success(result));
            }
        });
    }
    void cancel() override { cancelled = true; }

private:
    MainQueue& m_mainQueue;
};

// A live meeting with scripted live notes and a call-frame reader.
class FakeLiveMeetingNotes final : public LiveMeetingNotes {
public:
    explicit FakeLiveMeetingNotes(MainQueue& mainQueue)
        : m_mainQueue(mainQueue) {}

    std::optional<std::string> written;
    double reach = 0;
    std::shared_ptr<LiveCallFrames> callFrames;
    bool stopped = false;

    std::optional<std::string> notes() const override { return written; }
    std::shared_ptr<LiveCallFrames> frames() const override { return callFrames; }
    void finishNotes(Completion<std::optional<Notes>> completion) override {
        m_mainQueue.post([this, completion = std::move(completion)] {
            std::optional<Notes> notes;
            if (written && reach > 0) notes = Notes{*written, reach};
            completion(Result<std::optional<Notes>>::success(notes));
        });
    }
    void stop() override { stopped = true; }

private:
    MainQueue& m_mainQueue;
};

} // namespace tovrin
