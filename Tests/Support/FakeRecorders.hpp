#pragma once

#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Capture/MediaRecorder.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Recording/Recorders.hpp"

namespace tovrin {

// A recorder whose flow, microphone ages, source checks and finish the test sets. Its finish
// answers at once with `summary` unless `holdFinish` is set; then `completeFinish` answers.
class FakeMediaRecorder final : public MediaRecorder {
public:
    explicit FakeMediaRecorder(bool video)
        : m_video(video) {}

    bool producesVideo() const override { return m_video; }
    bool checking() const override { return checkingSource; }
    MicrophoneAges microphoneAges(Clock::Uptime) const override { return ages; }
    CaptureFlow flow(Clock::Uptime) const override { return currentFlow; }
    void checkSource(std::function<void(SourceCheck)> completion) override {
        ++sourceChecks;
        if (holdChecks) {
            m_pendingChecks.push_back(std::move(completion));
            return;
        }
        completion(sourceCheck);
    }
    // Answers the oldest source check held while `holdChecks` is set.
    void answerCheck() {
        if (m_pendingChecks.empty()) return;
        auto completion = std::move(m_pendingChecks.front());
        m_pendingChecks.pop_front();
        completion(sourceCheck);
    }
    std::size_t heldChecks() const { return m_pendingChecks.size(); }
    void settleSourceEnd(bool, std::function<void(SourceEnd::Decision)> completion) override {
        ++settles;
        completion(decision);
    }
    void finish(std::function<void(Summary)> completion) override {
        ++finishes;
        if (holdFinish) {
            m_pendingFinish = std::move(completion);
            return;
        }
        completion(summary);
    }
    void completeFinish() {
        if (auto completion = std::move(m_pendingFinish)) completion(summary);
    }

    bool picked = false;
    bool checkingSource = false;
    MicrophoneAges ages;
    CaptureFlow currentFlow;
    SourceCheck sourceCheck = SourceCheck::present;
    SourceEnd::Decision decision = SourceEnd::Decision::ignore;
    Summary summary{5, 1280, 800, 150, 0, 250, 0};
    bool holdFinish = false;
    bool holdChecks = false;
    int sourceChecks = 0;
    int settles = 0;
    int finishes = 0;
    std::function<void(const VideoFrame&, double)> onFrame;

private:
    bool m_video;
    std::function<void(Summary)> m_pendingFinish;
    std::deque<std::function<void(SourceCheck)>> m_pendingChecks;
};

// Makes fake recorders. A start writes a few bytes into the media file (unless `writeNothing`)
// and succeeds, or fails with `startError`; a screen start answers on the main queue, or
// waits for `completeStart` while `holdStart` is set.
class FakeRecorders final : public Recorders {
public:
    explicit FakeRecorders(MainQueue& mainQueue)
        : m_mainQueue(mainQueue) {}

    std::unique_ptr<MediaRecorder> makeScreenRecorder() override { return make(true); }
    std::unique_ptr<MediaRecorder> makeAudioRecorder() override { return make(false); }

    void startScreen(MediaRecorder&, const std::filesystem::path& file, const ScreenRecorder::Options& options,
                     Completion<void> completion) override {
        screenOptions.push_back(options);
        files.push_back(file);
        auto answer = [this, file, completion] {
            if (startError) return completion(Result<void>::failure(startError));
            writeMedia(file);
            completion(Result<void>::success());
        };
        if (holdStart) {
            m_pendingStart = answer;
            return;
        }
        m_mainQueue.post(answer);
    }
    void completeStart() {
        if (auto answer = std::move(m_pendingStart)) answer();
    }

    void startAudio(MediaRecorder&, const std::filesystem::path& file,
                    const std::optional<std::string>& microphoneID) override {
        audioMicrophones.push_back(microphoneID);
        files.push_back(file);
        if (startError) std::rethrow_exception(startError);
        writeMedia(file);
    }

    bool picked(const MediaRecorder& recorder) const override {
        return static_cast<const FakeMediaRecorder&>(recorder).picked;
    }
    void setFrameHandler(MediaRecorder& recorder, std::function<void(const VideoFrame&, double)> onFrame) override {
        static_cast<FakeMediaRecorder&>(recorder).onFrame = std::move(onFrame);
    }

    FakeMediaRecorder* last = nullptr; // the recorder made last; the controller owns it
    std::exception_ptr startError;
    bool holdStart = false;
    bool writeNothing = false;
    bool pickedSource = false; // what the next recorder reports
    std::vector<ScreenRecorder::Options> screenOptions;
    std::vector<std::optional<std::string>> audioMicrophones;
    std::vector<std::filesystem::path> files;
    int made = 0;

private:
    std::unique_ptr<MediaRecorder> make(bool video) {
        auto recorder = std::make_unique<FakeMediaRecorder>(video);
        recorder->picked = pickedSource;
        last = recorder.get();
        ++made;
        return recorder;
    }
    void writeMedia(const std::filesystem::path& file) const;

    MainQueue& m_mainQueue;
    std::function<void()> m_pendingStart;
};

} // namespace tovrin
