#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Platform/AudioSource.hpp"
#include "OrvelCore/Platform/MediaWriter.hpp"

namespace tovrin {

// One sound source of a recording (the microphone or the system audio) written to one audio
// track of the media file: opens the capture stream, places each buffer on the file's time
// line, and keeps the counts, ages and levels the recorder reports. The stream's handlers run
// on the sound server's capture thread; the getters are safe from any thread.
class RecordingAudioTrack {
public:
    struct Setup {
        int source = 0;        // 0 the microphone, 1 the system audio
        std::size_t track = 0; // the file's audio track
        std::optional<std::string> deviceUID;
        AudioFormat format;
        std::string streamName;
    };
    struct Sinks {
        std::function<void(float level)> level;
        std::function<void(const AudioBuffer&, double seconds, int source)> onAudio;
        // the first time the file refuses audio, and when the capture stream dies
        std::function<void(std::exception_ptr)> onFailed;
    };

    RecordingAudioTrack(Setup setup, MediaWriter& writer, Clock& clock, Sinks sinks);
    ~RecordingAudioTrack();
    RecordingAudioTrack(const RecordingAudioTrack&) = delete;
    RecordingAudioTrack& operator=(const RecordingAudioTrack&) = delete;

    // Opens the stream; its audio is dropped until `startSession`. Throws AudioSourceError.
    void open(AudioSource& audio);
    // Audio captured from `start` on (monotonic uptime) is written, at its time since then.
    void startSession(Clock::Uptime start);
    // Stops the stream; no handler runs after it returns.
    void close();

    int source() const { return m_setup.source; }
    std::int64_t buffers() const { return m_buffers; }
    std::optional<Clock::Uptime> lastBuffer() const;
    std::optional<Clock::Uptime> lastVoice() const;

private:
    void receive(const AudioBuffer& buffer);
    void emitLevel(std::span<const float> samples, int sampleRate);

    static constexpr std::int64_t none = std::numeric_limits<std::int64_t>::min();

    Setup m_setup;
    MediaWriter& m_writer;
    Clock& m_clock;
    Sinks m_sinks;
    std::atomic<std::int64_t> m_sessionStart{none};
    std::atomic<std::int64_t> m_buffers{0};
    std::atomic<std::int64_t> m_lastBuffer{none};
    std::atomic<std::int64_t> m_lastVoice{none};
    std::atomic<bool> m_writeFailed{false};
    double m_levelSum = 0; // capture thread only
    std::int64_t m_levelCount = 0;
    std::unique_ptr<AudioStream> m_stream;
};

} // namespace tovrin
