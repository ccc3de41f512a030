#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Platform/AudioBuffer.hpp"
#include "OrvelCore/Platform/VideoFrame.hpp"

namespace tovrin {

class LiveMeeting;

// The live meeting of a recording that is transcribed while it runs: its live transcription
// and, for a call, the reader of its call frames.
class LiveSession {
public:
    virtual ~LiveSession() = default;

    // Puts captured sound on the live transcription's timeline, at `seconds` from the start,
    // for the source (0 the microphone, 1 the system audio). Called on a capture thread;
    // ignored once the transcription stopped.
    virtual void addAudio(const AudioBuffer& buffer, double seconds, int source) = 0;

    // Whether the meeting reads the names on a call's video tiles, and a picture for it
    // (called on the screen recorder's capture thread).
    virtual bool readsFrames() const = 0;
    virtual void addFrame(const VideoFrame& frame, double seconds) = 0;

    // Advances the meeting on each tick of the recording (speaker turns, live notes).
    virtual void update(double elapsed, Clock::Uptime now) = 0;

    // The live transcription stops taking sound (once); what it made stays.
    virtual void stopTranscription() = 0;

    // When the live transcript panel is open: marks it closed and puts the transcription's
    // window step back to its default.
    virtual void endWatching() = 0;

    // The meeting whose live transcript the recording pill can open; none without one.
    virtual std::shared_ptr<LiveMeeting> meeting() const { return nullptr; }
};

// What the recording controller uses of the post-recording pipeline: the processing queue,
// live transcription and the recovery of unfinished recordings. The asynchronous operations
// call their completion once, on the main queue. Main thread only.
class RecordingPipeline {
public:
    virtual ~RecordingPipeline() = default;

    // Makes sure the recording transcription model is loaded or loading; returns at once.
    // The reason is one of "start", "pick", "audio", "meeting", "call", "menu", "settings".
    virtual void prepareModel(const std::string& reason) = 0;

    // Queues the recording for transcript, speakers, notes and title.
    virtual void enqueue(const std::string& id) = 0;
    virtual void redo(const std::string& id) = 0;
    virtual void redoNotes(const std::string& id) = 0;
    // Re-queues unfinished recordings and resumes pending transcript improvements.
    virtual void resume() = 0;
    virtual void settingsChanged() = 0;
    // The id of the recording being processed.
    virtual std::optional<std::string> currentID() const = 0;
    // Starts the queue's memory-pressure maintenance.
    virtual void startMaintenance() = 0;

    // The live meeting of a new recording, when the settings ask for live transcription and
    // the microphone is recorded; none otherwise.
    virtual std::shared_ptr<LiveSession> startLive(const RecordingInfo& record, bool microphone) = 0;
    // Drops the live transcription and the live meeting of a recording that will not be
    // processed: the transcription is cancelled, the meeting stopped.
    virtual void discardLive(const std::string& id) = 0;
    // Copies the live transcript gathered so far into the shared live state.
    virtual void showLiveSegments(const std::string& id) = 0;

    // One pass of the recovery of unfinished recordings. `isActive` is asked on the main
    // thread whether a folder is the recording being made. Answers the recovered records.
    virtual void recover(Date now, std::function<bool(const std::string& name)> isActive,
                         Completion<std::vector<RecordingInfo>> completion) = 0;

    std::function<void()> onChange;
    std::function<void(const RecordingInfo&)> onSummaryReady;
    std::function<void(const std::string& id, bool notesOnly)> onFinished;
    std::function<void(const std::string& id)> onTranscriptImproved;
    std::function<void(bool preparing)> onPreparingChange;
};

} // namespace tovrin
