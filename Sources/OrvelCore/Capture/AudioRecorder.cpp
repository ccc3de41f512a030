#include "OrvelCore/Capture/AudioRecorder.hpp"

#include <future>

#include "OrvelCore/Capture/AudioCaptureError.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueueCompletion.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

namespace {
constexpr AudioFormat recordedFormat{48000, 1};
constexpr int recordedBitRate = 96000;

// The microphone to record when none is chosen: the default input. When the default is no
// microphone (with none connected the sound server's default is the speakers' monitor), the
// first microphone; with none at all there is nothing to record.
std::optional<std::string> microphoneToRecord(AudioDevices& devices, const std::optional<std::string>& chosen) {
    if (chosen) return chosen;
    const AudioDeviceSnapshot snapshot = devices.snapshot();
    if (snapshot.inputs.empty())
        throw AudioCaptureError(AudioCaptureError::Case::noMicrophone, "no microphone is connected");
    if (snapshot.defaultInputUID) return std::nullopt; // followed when it changes
    return snapshot.inputs.front().uid;
}
} // namespace

AudioRecorder::AudioRecorder(RecorderServices services)
    : m_services(services) {}

AudioRecorder::~AudioRecorder() {
    std::promise<void> done;
    m_queue.post([this, &done] {
        finishOnQueue();
        done.set_value();
    });
    done.get_future().wait();
}

void AudioRecorder::start(const std::filesystem::path& file, const std::optional<std::string>& microphoneID) {
    if (m_started) throw std::logic_error("an audio recorder records once");
    const std::optional<std::string> microphone = microphoneToRecord(m_services.devices, microphoneID);
    auto writer = m_services.writers.create({.file = file,
                                             .container = MediaContainer::m4a,
                                             .video = std::nullopt,
                                             .audio = {{recordedFormat, recordedBitRate}}});
    RecordingAudioTrack::Sinks sinks{
        .level = onMicrophoneLevel,
        .onAudio = onAudio,
        .onFailed =
            [this](std::exception_ptr error) {
                if (m_failureSent.exchange(true)) return;
                Log::warning("recording: capture stopped: " + exceptionDescription(error));
                if (onStoppedUnexpectedly) onStoppedUnexpectedly(error);
            },
    };
    auto track = std::make_unique<RecordingAudioTrack>(
        RecordingAudioTrack::Setup{MediaRecorder::microphoneSource, 0, microphone, recordedFormat, "Microphone"},
        *writer, m_services.clock, std::move(sinks));
    track->open(m_services.audio);

    m_writer = std::move(writer);
    m_track = std::move(track);
    m_file = file;
    m_start = m_services.clock.uptime();
    m_track->startSession(m_start);
    m_running = true;
    m_started = true;
}

MicrophoneAges AudioRecorder::microphoneAges(Clock::Uptime now) const {
    if (!m_started) return {};
    MicrophoneAges ages;
    if (const auto last = m_track->lastBuffer()) ages.sinceBuffer = secondsOf(now - *last);
    if (const auto voice = m_track->lastVoice()) ages.sinceVoice = secondsOf(now - *voice);
    return ages;
}

CaptureFlow AudioRecorder::flow(Clock::Uptime now) const {
    if (!m_started) return {};
    CaptureFlow flow;
    if (const auto last = m_track->lastBuffer()) flow.sinceAudio = secondsOf(now - *last);
    return flow;
}

void AudioRecorder::checkSource(std::function<void(SourceCheck)> completion) {
    postCompletion(m_services.mainQueue, std::move(completion), SourceCheck::unknown);
}

void AudioRecorder::settleSourceEnd(bool, std::function<void(SourceEnd::Decision)> completion) {
    postCompletion(m_services.mainQueue, std::move(completion), SourceEnd::Decision::ignore);
}

AudioRecorder::Summary AudioRecorder::finishOnQueue() {
    if (m_summary) return *m_summary;
    Summary summary;
    if (m_running) {
        const auto end = m_services.clock.uptime();
        m_track->close();
        try {
            m_writer->finish();
        } catch (const std::exception& error) {
            Log::warning(std::string("recording: cannot finish ") + m_file.filename().string() + ": " + error.what());
        }
        m_writer.reset();
        summary.duration = std::max(0.0, secondsOf(end - m_start));
        summary.microphoneBuffers = m_track->buffers();
        m_running = false;
    }
    m_summary = summary;
    return summary;
}

void AudioRecorder::finish(std::function<void(Summary)> completion) {
    finishOn(m_queue, m_services.mainQueue, std::move(completion), [this] { return finishOnQueue(); });
}

} // namespace tovrin
