#include "OrvelCore/Recording/ProcessorPipeline.hpp"

#include "OrvelCore/Processing/RecordingRecovery.hpp"

namespace tovrin {

ProcessorPipeline::ProcessorPipeline(RecordingProcessor& processor, const RecordingLiveWork& liveWork,
                                     RecordingLibrary library, MediaReader& reader, MainQueue& mainQueue)
    : m_processor(processor)
    , m_liveWork(liveWork)
    , m_library(std::move(library))
    , m_reader(reader)
    , m_mainQueue(mainQueue) {
    const auto alive = std::weak_ptr(m_alive);
    m_processor.onChange = [this, alive] {
        if (!alive.expired() && onChange) onChange();
    };
    m_processor.onSummaryReady = [this, alive](const RecordingInfo& record) {
        if (!alive.expired() && onSummaryReady) onSummaryReady(record);
    };
    m_processor.onFinished = [this, alive](const std::string& id, bool notesOnly) {
        if (!alive.expired() && onFinished) onFinished(id, notesOnly);
    };
    m_processor.onTranscriptImproved = [this, alive](const std::string& id) {
        if (!alive.expired() && onTranscriptImproved) onTranscriptImproved(id);
    };
    m_processor.onPreparingChange = [this, alive](bool preparing) {
        if (!alive.expired() && onPreparingChange) onPreparingChange(preparing);
    };
}

ProcessorPipeline::~ProcessorPipeline() {
    m_alive.reset();
    // The recovery's thread is joined next; it must not wait for the main thread, which is
    // the one joining it, nor decode a long file to the end first.
    m_ending.request_stop();
}

std::shared_ptr<LiveSession> ProcessorPipeline::startLive(const RecordingInfo& record, bool microphone) {
    return m_liveWork.session(m_processor.startLive(record, microphone));
}

void ProcessorPipeline::discardLive(const std::string& id) {
    // The record is still marked as being written, so the queue would not take it: the live
    // work is ended here (the transcription cancelled, the meeting stopped) and forgotten.
    m_processor.discardLive(id);
}

void ProcessorPipeline::recover(Date now, std::function<bool(const std::string& name)> isActive,
                                Completion<std::vector<RecordingInfo>> completion) {
    std::shared_ptr<const std::vector<RecordingInfo>> listed;
    if (const auto listing = startListing.lock()) listed = listing->everyRecordIfCurrent();
    m_recovery.post([this, alive = std::weak_ptr(m_alive), now, isActive = std::move(isActive),
                     completion = std::move(completion), stop = m_ending.get_token(), listed = std::move(listed)] {
        const RecordingRecovery recovery{m_library, listed};
        auto records = recovery.recover(now, RecordingRecovery::onMainThread(m_mainQueue, isActive, stop),
                                        [this, stop](const std::filesystem::path& media) {
                                            return RecordingRecovery::probeMedia(m_reader, media, stop);
                                        });
        m_mainQueue.post([alive, completion, records = std::move(records)] {
            if (!alive.expired()) completion(Result<std::vector<RecordingInfo>>::success(records));
        });
    });
}

} // namespace tovrin
