#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Capture/MediaRecorder.hpp"
#include "OrvelCore/Capture/RecorderServices.hpp"
#include "OrvelCore/Capture/RecordingAudioTrack.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"

namespace tovrin {

// Records the microphone alone into an M4A file (one AAC track).
//
// Threading: as MediaRecorder. `start` runs on the caller's (main) thread and returns once
// capture runs; the audio arrives on the sound server's capture thread; the finish runs on
// the recorder's serial queue "orvel.audio-recorder".
class AudioRecorder final : public MediaRecorder {
public:
    explicit AudioRecorder(RecorderServices services);
    ~AudioRecorder() override;
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Starts recording the microphone (none: the default input) into a new file. Throws
    // AudioSourceError (for example when there is no microphone) or MediaWriterError.
    void start(const std::filesystem::path& file, const std::optional<std::string>& microphoneID);

    bool producesVideo() const override { return false; }
    bool checking() const override { return false; }
    MicrophoneAges microphoneAges(Clock::Uptime now) const override;
    CaptureFlow flow(Clock::Uptime now) const override;
    void checkSource(std::function<void(SourceCheck)> completion) override;
    void settleSourceEnd(bool ended, std::function<void(SourceEnd::Decision)> completion) override;
    void finish(std::function<void(Summary)> completion) override;

private:
    Summary finishOnQueue();

    RecorderServices m_services;
    std::unique_ptr<MediaWriter> m_writer;
    std::unique_ptr<RecordingAudioTrack> m_track;
    std::filesystem::path m_file;
    Clock::Uptime m_start{0};
    std::atomic<bool> m_started = false;
    bool m_running = false; // the queue's, after the start
    std::optional<Summary> m_summary;
    std::atomic<bool> m_failureSent = false;
    SerialQueue m_queue{"orvel.audio-recorder"};
};

} // namespace tovrin
