#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OrvelCore/Capture/CaptureFilter.hpp"
#include "OrvelCore/Capture/CursorTrack.hpp"
#include "OrvelCore/Capture/MediaRecorder.hpp"
#include "OrvelCore/Capture/RecorderServices.hpp"
#include "OrvelCore/Capture/RecordingAudioTrack.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"

namespace tovrin {

class ScreenRecorderError final : public std::runtime_error {
public:
    enum class Case {
        userDeclined, // the user did not allow screen capture
        noTarget,     // nothing to record: no display, or the window is gone
    };
    // The capture framework's code of a declined capture, which callers look for.
    static constexpr int declinedCode = -3801;

    ScreenRecorderError(Case errorCase, const std::string& detail)
        : std::runtime_error(detail)
        , m_case(errorCase) {}
    Case errorCase() const { return m_case; }
    int code() const { return m_case == Case::userDeclined ? declinedCode : -1; }

private:
    Case m_case;
};

// Records a display or a window, with the microphone and the system audio, into an MPEG-4
// file: H.264 video and one AAC track per sound source, the microphone first, the system
// audio second. Beside the file it writes the pointer's track, "cursor.json".
//
// Threading: as MediaRecorder. The video is grabbed on a thread of its own at the requested
// frame rate; `onFrame` is called there for each picture handed to the file, after the hand
// over, whether the file took it or not. Setup, source checks and the finish run on the
// recorder's serial queue "orvel.screen-recorder"; the audio callbacks run on the sound
// server's capture thread.
class ScreenRecorder final : public MediaRecorder {
public:
    struct Options {
        std::optional<DisplayID> displayID;
        std::optional<CaptureFilter> filter;
        std::optional<int> applicationProcessID;
        std::optional<WindowID> meetingWindowID;
        bool microphone = true;
        std::optional<std::string> microphoneID; // none: the system default input
        bool systemAudio = false;
        int framesPerSecond = 30;
        int maxDimension = 1920;
    };

    explicit ScreenRecorder(RecorderServices services);
    ~ScreenRecorder() override;
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    std::function<void(const VideoFrame& frame, double seconds)> onFrame;

    // Starts capturing into a new file; the completion (on the main queue) reports when
    // capture runs, or the error: ScreenRecorderError (declined: code -3801), or the
    // platform's capture, sound or writer error. With no display, filter, application or
    // window it records the display under the pointer.
    void start(std::filesystem::path file, Options options, Completion<void> completion);

    // The source was chosen with the source picker.
    bool picked() const { return m_picked; }

    bool producesVideo() const override { return true; }
    bool checking() const override { return m_checking; }
    MicrophoneAges microphoneAges(Clock::Uptime now) const override;
    CaptureFlow flow(Clock::Uptime now) const override;
    void checkSource(std::function<void(SourceCheck)> completion) override;
    void settleSourceEnd(bool ended, std::function<void(SourceEnd::Decision)> completion) override;
    void finish(std::function<void(Summary)> completion) override;

private:
    struct Target; // what is recorded and which source it depends on

    void startOnQueue(const std::filesystem::path& file, const Options& options);
    Summary finishOnQueue();
    SourceCheck checkOnQueue();
    void runVideo(std::stop_token stop);
    void grabOne(double seconds, Clock::Uptime now, std::int64_t slot);
    void failed(std::exception_ptr error);
    void sourceEnded();
    void stopCapture();

    RecorderServices m_services;
    std::atomic<bool> m_picked = false;
    std::atomic<bool> m_checking = false;
    std::atomic<bool> m_sourceGone = false;
    std::atomic<bool> m_sourceEndedSent = false;
    std::atomic<bool> m_failureSent = false;
    // The first failure, and whether it came while running, under one lock: the sound streams
    // can fail on their own thread while the start is still deciding whether it succeeded.
    std::mutex m_failureMutex;
    std::exception_ptr m_failure;

    // Set up by the start on the queue; read by the video thread and the getters after it.
    std::unique_ptr<Target> m_target;
    std::unique_ptr<MediaWriter> m_writer;
    std::unique_ptr<ScreenGrabber> m_grabber;
    std::vector<std::unique_ptr<RecordingAudioTrack>> m_tracks;
    std::filesystem::path m_file;
    int m_framesPerSecond = 30;
    int m_width = 0;
    int m_height = 0;
    Clock::Uptime m_start{0};
    std::atomic<bool> m_running = false;
    std::atomic<bool> m_started = false; // set once the tracks exist; they stay until the recorder goes
    std::optional<Summary> m_summary;

    std::atomic<std::int64_t> m_frames{0};
    std::atomic<std::int64_t> m_dropped{0};
    std::atomic<std::int64_t> m_lastFrame{std::numeric_limits<std::int64_t>::min()};
    CursorTrack m_cursor; // the video thread's until it is joined

    std::mutex m_wakeMutex;
    std::condition_variable_any m_wake;
    std::jthread m_video;
    SerialQueue m_queue{"orvel.screen-recorder"};
};

} // namespace tovrin
