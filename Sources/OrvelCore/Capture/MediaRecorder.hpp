#pragma once

#include <cstdint>
#include <exception>
#include <functional>

#include "OrvelCore/Capture/CaptureFlow.hpp"
#include "OrvelCore/Capture/SourceCheck.hpp"
#include "OrvelCore/Capture/SourceEnd.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Platform/AudioBuffer.hpp"

namespace tovrin {

class MainQueue;
class SerialQueue;

// The capture engine the recording controller drives: the screen recorder or the audio
// recorder.
//
// Threading: the controller sets the callbacks before the start and leaves them alone while
// the recorder runs. The callbacks are called on the recorder's capture threads (never the
// main thread), so a handler that touches main-thread state posts to the main queue itself.
// The other members are called on the main thread; the asynchronous ones call their
// completion exactly once, on the main queue.
class MediaRecorder {
public:
    // What a finished recording holds.
    struct Summary {
        double duration = 0; // seconds
        int width = 0;       // the video's size; 0 for an audio recording
        int height = 0;
        std::int64_t videoFrames = 0;
        std::int64_t droppedFrames = 0;
        std::int64_t microphoneBuffers = 0;
        std::int64_t systemAudioBuffers = 0;
        bool operator==(const Summary&) const = default;
    };

    static constexpr int microphoneSource = 0;
    static constexpr int systemAudioSource = 1;

    virtual ~MediaRecorder() = default;

    std::function<void(float level)> onMicrophoneLevel;  // root mean square, 0 to 1, about 20 a second
    std::function<void(float level)> onSystemAudioLevel; // the same for the system audio
    // Every captured buffer, with its time in seconds from the start of the file and its
    // source (0 the microphone, 1 the system audio).
    std::function<void(const AudioBuffer& buffer, double seconds, int source)> onAudio;
    std::function<void(std::exception_ptr error)>
        onStoppedUnexpectedly;           // capture broke; the recording is to be stopped
    std::function<void()> onSourceEnded; // the picked source went away

    virtual bool producesVideo() const = 0;

    // True while the recorder checks whether its source still exists.
    virtual bool checking() const = 0;

    virtual MicrophoneAges microphoneAges(Clock::Uptime now) const = 0;
    virtual CaptureFlow flow(Clock::Uptime now) const = 0;

    // Whether the chosen window or application still exists; `unknown` when there is none.
    virtual void checkSource(std::function<void(SourceCheck)> completion) = 0;

    // Decides about a source picked with the source picker that may have ended (`ended` true:
    // the caller knows it ended); `ignore` when nothing was picked.
    virtual void settleSourceEnd(bool ended, std::function<void(SourceEnd::Decision)> completion) = 0;

    // Stops capturing, closes the media file and gives the summary. Never fails: problems are
    // logged and the summary counts what was written. A second call gives the same summary.
    virtual void finish(std::function<void(Summary)> completion) = 0;

protected:
    // The finish of a recorder that works on its own serial queue: `work` runs there, after
    // what the queue holds, and its summary goes to `completion` on the main queue.
    static void finishOn(SerialQueue& queue, MainQueue& mainQueue, std::function<void(Summary)> completion,
                         std::function<Summary()> work);
};

} // namespace tovrin
