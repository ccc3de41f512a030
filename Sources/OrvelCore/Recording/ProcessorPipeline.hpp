#pragma once

#include <memory>
#include <stop_token>

#include "OrvelCore/Foundation/LibraryListing.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Platform/MediaReader.hpp"
#include "OrvelCore/Processing/RecordingProcessor.hpp"
#include "OrvelCore/Recording/RecordingLiveWork.hpp"
#include "OrvelCore/Recording/RecordingPipeline.hpp"

namespace tovrin {

// The post-recording pipeline of the processing area, as the recording controller uses it:
// the queue (`RecordingProcessor`, whose live work must be started by `liveWork`), and the
// recovery of unfinished recordings, which runs on the serial queue "tovrin.recovery" and
// asks the controller on the main thread which folder is being recorded. Main thread only.
class ProcessorPipeline final : public RecordingPipeline {
public:
    ProcessorPipeline(RecordingProcessor& processor, const RecordingLiveWork& liveWork, RecordingLibrary library,
                      MediaReader& reader, MainQueue& mainQueue);
    ~ProcessorPipeline() override;

    void prepareModel(const std::string& reason) override { m_processor.prepareModel(reason); }
    void enqueue(const std::string& id) override { m_processor.enqueue(id); }
    void redo(const std::string& id) override { m_processor.redo(id); }
    void redoNotes(const std::string& id) override { m_processor.redoNotes(id); }
    void resume() override { m_processor.resume(); }
    void settingsChanged() override { m_processor.settingsChanged(); }
    std::optional<std::string> currentID() const override { return m_processor.currentID(); }
    void startMaintenance() override { m_processor.startMaintenance(); }
    std::shared_ptr<LiveSession> startLive(const RecordingInfo& record, bool microphone) override;
    void discardLive(const std::string& id) override;
    void showLiveSegments(const std::string& id) override { m_processor.showLiveTranscript(id); }
    void recover(Date now, std::function<bool(const std::string& name)> isActive,
                 Completion<std::vector<RecordingInfo>> completion) override;

    // The library as the start-up read it: the launch's recovery looks at its records rather
    // than reading every folder again.
    std::weak_ptr<LibraryListing> startListing;

private:
    RecordingProcessor& m_processor;
    const RecordingLiveWork& m_liveWork;
    RecordingLibrary m_library;
    MediaReader& m_reader;
    MainQueue& m_mainQueue;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::stop_source m_ending; // asked when the pipeline goes: a running recovery gives up
    SerialQueue m_recovery{"tovrin.recovery"}; // last: joins before the rest goes
};

} // namespace tovrin
