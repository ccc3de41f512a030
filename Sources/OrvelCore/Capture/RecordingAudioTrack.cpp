#include "OrvelCore/Capture/RecordingAudioTrack.hpp"

#include <cmath>

#include "OrvelCore/Capture/AudioLevel.hpp"

namespace tovrin {

namespace {
constexpr double levelPeriod = 0.05; // seconds of audio per level report
} // namespace

RecordingAudioTrack::RecordingAudioTrack(Setup setup, MediaWriter& writer, Clock& clock, Sinks sinks)
    : m_setup(std::move(setup))
    , m_writer(writer)
    , m_clock(clock)
    , m_sinks(std::move(sinks)) {}

RecordingAudioTrack::~RecordingAudioTrack() {
    close();
}

void RecordingAudioTrack::open(AudioSource& audio) {
    AudioStreamRequest request{.deviceUID = m_setup.deviceUID,
                               .format = m_setup.format,
                               .fragment = std::chrono::milliseconds(20),
                               .delivery = AudioDelivery::callback,
                               .startCorked = false,
                               .streamName = m_setup.streamName};
    // A stream that dies (the sound server went away, the device was removed) is a capture that
    // stopped: the recorder stops rather than writing silence without end.
    m_stream = audio.open(request, {.onBuffer = [this](const AudioBuffer& buffer) { receive(buffer); },
                                    .onRouteChanged = {},
                                    .onFailed =
                                        [this](std::exception_ptr error) {
                                            if (m_sinks.onFailed) m_sinks.onFailed(error);
                                        }});
}

void RecordingAudioTrack::startSession(Clock::Uptime start) {
    m_sessionStart = std::chrono::duration_cast<std::chrono::nanoseconds>(start).count();
}

void RecordingAudioTrack::close() {
    m_stream.reset();
}

std::optional<Clock::Uptime> RecordingAudioTrack::lastBuffer() const {
    const std::int64_t value = m_lastBuffer;
    if (value == none) return std::nullopt;
    return std::chrono::duration_cast<Clock::Uptime>(std::chrono::nanoseconds(value));
}

std::optional<Clock::Uptime> RecordingAudioTrack::lastVoice() const {
    const std::int64_t value = m_lastVoice;
    if (value == none) return std::nullopt;
    return std::chrono::duration_cast<Clock::Uptime>(std::chrono::nanoseconds(value));
}

void RecordingAudioTrack::receive(const AudioBuffer& buffer) {
    const std::int64_t start = m_sessionStart;
    if (start == none || buffer.format.channels <= 0 || buffer.format.sampleRate <= 0) return;

    // Drop what was captured before the file's time line begins.
    AudioBuffer placed = buffer;
    double seconds = std::chrono::duration<double>(buffer.uptime - std::chrono::nanoseconds(start)).count();
    if (seconds < 0) {
        const auto skipFrames = static_cast<std::size_t>(std::ceil(-seconds * buffer.format.sampleRate));
        const std::size_t skip = skipFrames * static_cast<std::size_t>(buffer.format.channels);
        if (skip >= buffer.samples.size()) return;
        placed.samples = buffer.samples.subspan(skip);
        placed.uptime = std::chrono::nanoseconds(start);
        seconds = 0;
    }

    if (!m_writeFailed) {
        try {
            m_writer.writeAudio(m_setup.track, placed.samples, seconds);
        } catch (...) {
            m_writeFailed = true;
            if (m_sinks.onFailed) m_sinks.onFailed(std::current_exception());
        }
    }

    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(m_clock.uptime()).count();
    ++m_buffers;
    m_lastBuffer = now;
    if (AudioLevel::rms(placed.samples) >= AudioLevel::voiceThreshold) m_lastVoice = now;
    emitLevel(placed.samples, placed.format.sampleRate * placed.format.channels);
    if (m_sinks.onAudio) m_sinks.onAudio(placed, seconds, m_setup.source);
}

void RecordingAudioTrack::emitLevel(std::span<const float> samples, int samplesPerSecond) {
    for (float sample : samples)
        m_levelSum += static_cast<double>(sample) * sample;
    m_levelCount += static_cast<std::int64_t>(samples.size());
    if (m_levelCount < static_cast<std::int64_t>(levelPeriod * samplesPerSecond)) return;
    const auto level = static_cast<float>(std::sqrt(m_levelSum / static_cast<double>(m_levelCount)));
    m_levelSum = 0;
    m_levelCount = 0;
    if (m_sinks.level) m_sinks.level(level);
}

} // namespace tovrin
