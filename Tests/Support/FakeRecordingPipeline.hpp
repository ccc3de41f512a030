#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Recording/RecordingPipeline.hpp"

namespace tovrin {

// A live meeting that keeps what reaches it.
class FakeLiveSession final : public LiveSession {
public:
    void addAudio(const AudioBuffer&, double, int) override { ++audioBuffers; }
    bool readsFrames() const override { return frames; }
    void addFrame(const VideoFrame&, double) override { ++framesAdded; }
    void update(double elapsed, Clock::Uptime) override { updates.push_back(elapsed); }
    void stopTranscription() override { ++stops; }
    void endWatching() override {
        if (watching) ++watchingEnded;
        watching = false;
    }

    bool frames = false;
    bool watching = false;
    int audioBuffers = 0;
    int framesAdded = 0;
    int stops = 0;
    int watchingEnded = 0;
    std::vector<double> updates;
};

// The post-recording pipeline as the test sees it: every call is kept; recovery passes answer
// with the scripted records in order (none once the script runs out), on the next main-queue turn.
class FakeRecordingPipeline final : public RecordingPipeline {
public:
    explicit FakeRecordingPipeline(MainQueue& mainQueue)
        : m_mainQueue(mainQueue) {}

    void prepareModel(const std::string& reason) override { prepared.push_back(reason); }
    void enqueue(const std::string& id) override { enqueued.push_back(id); }
    void redo(const std::string& id) override { redone.push_back(id); }
    void redoNotes(const std::string& id) override { notesRedone.push_back(id); }
    void resume() override { ++resumes; }
    void settingsChanged() override { ++settingsChanges; }
    std::optional<std::string> currentID() const override { return current; }
    void startMaintenance() override { maintenanceStarted = true; }
    std::shared_ptr<LiveSession> startLive(const RecordingInfo& record, bool microphone) override {
        liveStarts.push_back({record.id, microphone});
        if (!transcribesLive || !microphone) return nullptr;
        live = std::make_shared<FakeLiveSession>();
        live->frames = liveReadsFrames;
        return live;
    }
    void discardLive(const std::string& id) override { discarded.push_back(id); }
    void showLiveSegments(const std::string& id) override { liveShown.push_back(id); }
    void recover(Date now, std::function<bool(const std::string&)> isActive,
                 Completion<std::vector<RecordingInfo>> completion) override {
        ++recoveries;
        activeRule = isActive;
        std::vector<RecordingInfo> records;
        if (recovering) {
            records = recovering(now, isActive);
        } else if (!recoveredPasses.empty()) {
            records = recoveredPasses.front();
            recoveredPasses.pop_front();
        }
        m_mainQueue.post([completion, records] { completion(Result<std::vector<RecordingInfo>>::success(records)); });
    }

    std::vector<std::string> prepared;
    std::vector<std::string> enqueued;
    std::vector<std::string> redone;
    std::vector<std::string> notesRedone;
    std::vector<std::pair<std::string, bool>> liveStarts;
    std::vector<std::string> discarded;
    std::vector<std::string> liveShown;
    int resumes = 0;
    int settingsChanges = 0;
    int recoveries = 0;
    bool maintenanceStarted = false;
    std::optional<std::string> current;
    bool transcribesLive = false;
    bool liveReadsFrames = false;
    std::shared_ptr<FakeLiveSession> live;
    std::deque<std::vector<RecordingInfo>> recoveredPasses;
    // When set, each pass asks it instead of `recoveredPasses`, as a test's real look at the
    // folders of the library does.
    std::function<std::vector<RecordingInfo>(Date now, const std::function<bool(const std::string&)>& isActive)>
        recovering;
    std::function<bool(const std::string&)> activeRule;

private:
    MainQueue& m_mainQueue;
};

} // namespace tovrin
