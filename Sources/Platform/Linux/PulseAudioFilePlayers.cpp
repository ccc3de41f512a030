#include "Platform/Linux/PulseAudioFilePlayers.hpp"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <memory>
#include <thread>

#include "OrvelCore/Foundation/Log.hpp"
#include "Platform/Linux/FFmpegMediaPlayer.hpp"
#include "Platform/Linux/HttpMediaStream.hpp"

namespace tovrin {
namespace {

struct SimpleDeleter {
    void operator()(pa_simple* simple) const { pa_simple_free(simple); }
};
using SimplePointer = std::unique_ptr<pa_simple, SimpleDeleter>;

// Thrown from the decoder's buffer handler to end a read that was stopped.
struct Stopped {};

class PulseAudioFilePlayer final : public AudioPlayer {
public:
    PulseAudioFilePlayer(MediaReader& reader, std::filesystem::path file)
        : m_reader(reader)
        , m_file(std::move(file)) {}
    ~PulseAudioFilePlayer() override { stop(); }

    void play() override {
        if (m_thread.joinable()) return;
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    }

    void stop() override {
        if (!m_thread.joinable()) return;
        m_thread.request_stop();
        m_thread.join();
    }

private:
    void run(std::stop_token stop) {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, PulseAudioFilePlayers::playbackRate, 1};
        int error = 0;
        SimplePointer simple(pa_simple_new(nullptr, "Tovrin", PA_STREAM_PLAYBACK, nullptr, "Dictation audio", &format,
                                           nullptr, nullptr, &error));
        if (!simple) {
            Log::warning(std::string("dictation audio: no playback stream: ") + pa_strerror(error));
            finish();
            return;
        }
        try {
            m_reader.readAudio(m_file, 0, PulseAudioFilePlayers::playbackRate,
                               [&](std::span<const float> samples, std::optional<double>) {
                                   if (stop.stop_requested()) throw Stopped{};
                                   if (pa_simple_write(simple.get(), samples.data(), samples.size_bytes(), &error) < 0)
                                       throw MediaReaderError(MediaReaderError::Case::readFailed, pa_strerror(error));
                               });
        } catch (const Stopped&) {
            pa_simple_flush(simple.get(), nullptr);
            return; // a stopped sound reports no end
        } catch (const std::exception& failure) {
            Log::warning(std::string("dictation audio: playback ended early: ") + failure.what());
        }
        if (!stop.stop_requested()) pa_simple_drain(simple.get(), nullptr);
        if (!stop.stop_requested()) finish();
    }

    void finish() {
        if (onFinished) onFinished();
    }

    MediaReader& m_reader;
    std::filesystem::path m_file;
    std::jthread m_thread;
};

} // namespace

std::unique_ptr<AudioPlayer> PulseAudioFilePlayers::open(const std::filesystem::path& file) {
    try {
        if (m_reader.audioTrackCount(file) == 0) return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    return std::make_unique<PulseAudioFilePlayer>(m_reader, file);
}

std::unique_ptr<MediaPlayer> PulseAudioFilePlayers::openMedia(const std::filesystem::path& file) {
    if (m_mainQueue == nullptr) return nullptr;
    return openFFmpegMediaPlayer(file, *m_mainQueue);
}

std::unique_ptr<MediaPlayer> PulseAudioFilePlayers::openStream(const std::string& url) {
    if (m_mainQueue == nullptr) return nullptr;
    return openStreamingMediaPlayer(url, *m_mainQueue);
}

} // namespace tovrin
