#include "Platform/Linux/FFmpegMediaPlayer.hpp"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/MediaLength.hpp"
#include "OrvelCore/Foundation/WholeNumber.hpp"
#include "Platform/Linux/FFmpegHandles.hpp"
#include "Platform/Linux/StreamedMedia.hpp"

namespace tovrin {
namespace {

using FFmpeg::CodecPointer;
using FFmpeg::errorText;
using FFmpeg::FormatPointer;
using FFmpeg::FramePointer;
using FFmpeg::PacketPointer;
using FFmpeg::ResamplerPointer;
using FFmpeg::ScalerPointer;

constexpr int playbackRate = 48000;
constexpr double tickInterval = 0.1;

struct SimpleDeleter {
    void operator()(pa_simple* simple) const { pa_simple_free(simple); }
};
using SimplePointer = std::unique_ptr<pa_simple, SimpleDeleter>;

// Only plain local files and the MPEG-4 demuxer: media from elsewhere must not make FFmpeg
// open playlists, other files or addresses.
FormatPointer openLocalMPEG4(const std::filesystem::path& file) {
    if (const auto problem = FFmpeg::notAMediaFile(file)) {
        Log::warning("cannot play " + file.filename().string() + ": " + *problem);
        return nullptr;
    }
    AVFormatContext* context = nullptr;
    const int opened = FFmpeg::openLocal(file, FFmpeg::mpeg4Containers, av_find_input_format("mov"), &context);
    if (opened < 0) {
        Log::warning("cannot play " + file.filename().string() + ": " + errorText(opened));
        return nullptr;
    }
    FormatPointer format(context);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        Log::warning("cannot play " + file.filename().string() + ": its tracks cannot be read");
        return nullptr;
    }
    return format;
}

CodecPointer decoderOf(const AVStream& stream) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (codec == nullptr) return nullptr;
    CodecPointer context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream.codecpar) < 0) return nullptr;
    context->pkt_timebase = stream.time_base;
    context->thread_count = 2;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

double stampOf(const AVFrame& frame, AVRational base) {
    const int64_t stamp = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    return stamp == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(stamp) * av_q2d(base);
}

class FFmpegMediaPlayer final : public MediaPlayer {
public:
    FFmpegMediaPlayer(FormatPointer format, MainQueue& mainQueue, std::unique_ptr<StreamIO> io = nullptr)
        : m_io(std::move(io))
        , m_format(std::move(format))
        , m_mainQueue(mainQueue)
        , m_self(std::make_shared<FFmpegMediaPlayer*>(this)) {
        const int audio = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const int video = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (audio >= 0 && (m_audio = decoderOf(*m_format->streams[audio]))) m_audioIndex = audio;
        if (video >= 0 && (m_video = decoderOf(*m_format->streams[video]))) m_videoIndex = video;
        if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
            m_length = heldMediaLength(static_cast<double>(m_format->duration) / AV_TIME_BASE);
        for (unsigned index = 0; index < m_format->nb_streams; ++index) {
            if (static_cast<int>(index) != m_audioIndex && static_cast<int>(index) != m_videoIndex)
                m_format->streams[index]->discard = AVDISCARD_ALL;
        }
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    }

    ~FFmpegMediaPlayer() override {
        if (m_io) m_io->input->cancel();
        m_thread.request_stop();
        m_wake.notify_all();
        m_thread.join();
    }

    bool playable() const { return m_audioIndex >= 0 || m_videoIndex >= 0; }

    void play() override {
        std::lock_guard lock(m_mutex);
        if (m_wantPlaying) return;
        m_wantPlaying = true;
        // After a failed read the media is read again from where it stopped.
        if (m_resumeAt && !m_seekTarget) m_seekTarget = *m_resumeAt;
        m_resumeAt.reset();
        m_status = PlaybackStatus::waiting;
        m_wake.notify_all();
    }

    void pause() override {
        std::lock_guard lock(m_mutex);
        m_wantPlaying = false;
        m_status = PlaybackStatus::paused;
        m_wake.notify_all();
    }

    void seek(double seconds, bool exact) override {
        std::lock_guard lock(m_mutex);
        m_resumeAt.reset();
        m_seekTarget = seekableTime(seconds, m_length);
        m_seekExact = exact;
        m_position = *m_seekTarget;
        m_wake.notify_all();
    }

    double position() const override {
        std::lock_guard lock(m_mutex);
        return m_position;
    }

    PlaybackStatus status() const override {
        std::lock_guard lock(m_mutex);
        return m_status;
    }

    std::optional<double> length() const override { return m_length; }

    void setVolume(double level) override { m_gain = static_cast<float>(std::clamp(level, 0.0, 1.0)); }

private:
    // Hands `call` to the main queue; it is dropped there once this player is gone.
    template <class Call>
    void postToMain(Call call) {
        std::weak_ptr<FFmpegMediaPlayer*> weak = m_self;
        m_mainQueue.post([weak, call = std::move(call)]() mutable {
            if (const auto self = weak.lock()) call(**self);
        });
    }

    void run(std::stop_token stop) {
        const PacketPointer packet(av_packet_alloc());
        const FramePointer frame(av_frame_alloc());
        bool ended = false;
        while (!stop.stop_requested()) {
            std::optional<double> seekTo;
            bool exact = true;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return stop.stop_requested() || m_wantPlaying || m_seekTarget; });
                if (stop.stop_requested()) break;
                std::swap(seekTo, m_seekTarget);
                exact = m_seekExact;
                if (!m_wantPlaying && !seekTo) continue;
            }
            if (seekTo) {
                applySeek(*seekTo, exact);
                ended = false;
                if (!wantsToPlay()) {
                    showPictureAt(*seekTo, exact, stop, *packet, *frame);
                    continue;
                }
            }
            if (!wantsToPlay()) {
                silence();
                continue;
            }
            if (ended) {
                // Played to the end and asked to play again without a seek: nothing is left.
                finish();
                continue;
            }
            const std::uint64_t failures = m_io ? m_io->input->failures() : 0;
            const int read = av_read_frame(m_format.get(), packet.get());
            // The demuxer hands out what it got of a packet whose bytes stopped coming: a
            // failed input stops playback whatever the read returned.
            if (m_io && m_io->input->failures() != failures) {
                if (read >= 0) av_packet_unref(packet.get());
                interrupt();
                continue;
            }
            if (read < 0) {
                if (m_audio) decode(*m_audio, nullptr, *frame, true);
                if (m_video) drainPictures(*frame);
                // The pictures decoded ahead of the clock are shown at their times while the
                // sound plays out. A pause or seek meanwhile, or a clock that stands still
                // (the sound ended before the pictures), shows the last one at once.
                double lastClock = clock();
                auto lastMoved = std::chrono::steady_clock::now();
                while (!m_pictures.empty() && !stop.stop_requested() && wantsToPlay()) {
                    const double now = clock();
                    if (now > lastClock) {
                        lastClock = now;
                        lastMoved = std::chrono::steady_clock::now();
                    } else if (std::chrono::steady_clock::now() - lastMoved > std::chrono::milliseconds(200)) {
                        break;
                    }
                    const double wait = m_pictures.front().first - now;
                    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.005)));
                    advanceClock();
                }
                deliverPictures(std::numeric_limits<double>::infinity());
                if (m_stream) pa_simple_drain(m_stream.get(), nullptr);
                ended = true;
                finish();
                continue;
            }
            if (packet->stream_index == m_audioIndex) decode(*m_audio, packet.get(), *frame, true);
            else if (packet->stream_index == m_videoIndex) decode(*m_video, packet.get(), *frame, false);
            av_packet_unref(packet.get());
            advanceClock();
        }
    }

    // Paused after a seek: the picture on screen at the new place is decoded and shown, as a
    // paused player's would, and the media is put back at that place to play on from there.
    void showPictureAt(double target, bool exact, const std::stop_token& stop, AVPacket& packet, AVFrame& frame) {
        if (!m_video) return;
        // The one on screen is the last picture that starts at the target or before it: decode
        // until one starts after it.
        constexpr double sameMoment = 1e-6;
        const auto pastTarget = [&] { return !m_pictures.empty() && m_pictures.back().first > target + sameMoment; };
        while (!pastTarget() && !stop.stop_requested() && !askedAgain()) {
            const int read = av_read_frame(m_format.get(), &packet);
            if (read < 0) {
                decode(*m_video, nullptr, frame, false);
                break;
            }
            if (packet.stream_index == m_videoIndex) decode(*m_video, &packet, frame, false);
            av_packet_unref(&packet);
        }
        auto shown = m_pictures.begin();
        for (auto picture = m_pictures.begin(); picture != m_pictures.end(); ++picture)
            if (picture->first <= target + sameMoment) shown = picture;
        if (shown != m_pictures.end()) {
            postToMain([picture = std::move(shown->second)](FFmpegMediaPlayer& player) {
                if (player.onFrame) player.onFrame(picture);
            });
        }
        applySeek(target, exact);
    }

    // Whether playback or another seek was asked for meanwhile.
    bool askedAgain() {
        std::lock_guard lock(m_mutex);
        return m_wantPlaying || m_seekTarget;
    }

    bool wantsToPlay() {
        std::lock_guard lock(m_mutex);
        return m_wantPlaying && !m_seekTarget;
    }

    void silence() {
        if (m_stream) pa_simple_flush(m_stream.get(), nullptr);
        // Without sound the clock counts from where playback last started: keep the place.
        if (!m_stream && m_clockStarted) m_clockBase = clock();
        m_clockStarted.reset();
    }

    void finish() {
        {
            std::lock_guard lock(m_mutex);
            m_wantPlaying = false;
            m_status = PlaybackStatus::paused;
        }
        postToMain([](FFmpegMediaPlayer& player) {
            if (player.onEnd) player.onEnd();
        });
    }

    // The media could not be read on: playback pauses where it got to, and the owner hears of it
    // through a tick (the status is paused by then).
    void interrupt() {
        silence();
        double position = 0;
        {
            std::lock_guard lock(m_mutex);
            m_wantPlaying = false;
            m_status = PlaybackStatus::paused;
            m_resumeAt = m_position;
            position = m_position;
        }
        if (!m_interruptionLogged) Log::warning("playback of " + m_io->input->name() + " paused: the media stopped coming");
        m_interruptionLogged = true;
        postToMain([position](FFmpegMediaPlayer& player) {
            if (player.onTick) player.onTick(position);
        });
    }

    void applySeek(double target, bool exact) {
        const auto stamp = roundedWithin<int64_t>(target * AV_TIME_BASE);
        // A failed read is remembered by libav's I/O context: a seek gives the input a new try.
        if (m_io && m_format->pb != nullptr) {
            m_format->pb->error = 0;
            m_format->pb->eof_reached = 0;
        }
        av_seek_frame(m_format.get(), -1, stamp, AVSEEK_FLAG_BACKWARD);
        if (m_audio) avcodec_flush_buffers(m_audio.get());
        if (m_video) avcodec_flush_buffers(m_video.get());
        if (m_stream) pa_simple_flush(m_stream.get(), nullptr);
        m_pictures.clear();
        m_dropBefore = exact ? target : 0.0;
        m_written = target;
        m_clockBase = target;
        m_clockStarted.reset();
        m_nextTick = target + tickInterval;
        m_pictureShown = false;
    }

    void decode(AVCodecContext& codec, const AVPacket* packet, AVFrame& frame, bool audio) {
        if (avcodec_send_packet(&codec, packet) < 0 && packet != nullptr) return;
        while (avcodec_receive_frame(&codec, &frame) >= 0) {
            if (audio)
                writeSound(frame);
            else
                keepPicture(frame);
            av_frame_unref(&frame);
        }
    }

    // At the end of the media the decoder still holds the pictures it kept back to put them in
    // order, and by the time the file has run out the clock has often reached the first of
    // them. Each is offered to the clock as soon as it is converted: held until the others
    // were decoded too, it would be due together with the next one and dropped.
    void drainPictures(AVFrame& frame) {
        avcodec_send_packet(m_video.get(), nullptr);
        while (avcodec_receive_frame(m_video.get(), &frame) >= 0) {
            keepPicture(frame);
            av_frame_unref(&frame);
            advanceClock();
        }
    }

    void writeSound(const AVFrame& frame) {
        const AVStream& stream = *m_format->streams[m_audioIndex];
        double start = stampOf(frame, stream.time_base);
        if (!m_resampler) {
            AVChannelLayout mono;
            av_channel_layout_default(&mono, 1);
            SwrContext* context = nullptr;
            if (swr_alloc_set_opts2(&context, &mono, AV_SAMPLE_FMT_FLT, playbackRate, const_cast<AVChannelLayout*>(&frame.ch_layout),
                                    static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
                swr_init(context) < 0) {
                swr_free(&context);
                return;
            }
            m_resampler.reset(context);
        }
        const int capacity = swr_get_out_samples(m_resampler.get(), frame.nb_samples);
        if (capacity <= 0) return;
        m_samples.resize(static_cast<std::size_t>(capacity));
        auto* out = reinterpret_cast<std::uint8_t*>(m_samples.data());
        start -= static_cast<double>(swr_get_delay(m_resampler.get(), playbackRate)) / playbackRate;
        const int converted = swr_convert(m_resampler.get(), &out, capacity,
                                          const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
        if (converted <= 0) return;
        std::size_t skip = 0;
        if (start < m_dropBefore)
            skip = std::min<std::size_t>(converted, static_cast<std::size_t>((m_dropBefore - start) * playbackRate));
        if (skip >= static_cast<std::size_t>(converted)) return;
        if (!m_stream && !openStream()) return;
        const std::size_t count = static_cast<std::size_t>(converted) - skip;
        // The level is applied to the samples as they go out: the short buffer of the stream
        // makes a change heard at once, and the clock goes on as at any level.
        if (const float gain = m_gain; gain != 1.0f)
            for (std::size_t index = skip; index < skip + count; ++index) m_samples[index] *= gain;
        int error = 0;
        if (pa_simple_write(m_stream.get(), m_samples.data() + skip, count * sizeof(float), &error) < 0) {
            Log::warning(std::string("media playback: ") + pa_strerror(error));
            m_stream.reset();
            return;
        }
        m_written = start + static_cast<double>(skip + count) / playbackRate;
    }

    bool openStream() {
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, playbackRate, 1};
        // A short buffer, so that a pause or a seek is heard at once.
        const auto bytes = static_cast<std::uint32_t>(playbackRate * sizeof(float) / 10);
        const pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), bytes, static_cast<std::uint32_t>(-1),
                                        static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1)};
        int error = 0;
        m_stream.reset(pa_simple_new(nullptr, "Tovrin", PA_STREAM_PLAYBACK, nullptr, "Recording playback", &sampleFormat, nullptr,
                                     &attributes, &error));
        if (!m_stream) Log::warning(std::string("media playback: no playback stream: ") + pa_strerror(error));
        return static_cast<bool>(m_stream);
    }

    void keepPicture(const AVFrame& frame) {
        const double stamp = stampOf(frame, m_format->streams[m_videoIndex]->time_base);
        // An exact seek shows the picture on screen at the target, the last one before it.
        if (stamp + 1.0 / 30 < m_dropBefore) return;
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame.width, frame.height,
                                            static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                                            AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_scaler) return;
        MediaReader::Picture picture{.width = frame.width, .height = frame.height};
        picture.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height * 4);
        std::uint8_t* planes[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {frame.width * 4, 0, 0, 0};
        sws_scale(m_scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
        m_pictures.emplace_back(stamp, std::move(picture));
    }

    // The position: what the sound stream has played, or for a file without sound the
    // monotonic clock since playback (re)started.
    double clock() {
        if (m_stream) {
            int error = 0;
            const pa_usec_t latency = pa_simple_get_latency(m_stream.get(), &error);
            return std::max(m_clockBase, m_written - static_cast<double>(latency) / 1e6);
        }
        const auto now = std::chrono::steady_clock::now();
        if (!m_clockStarted) {
            m_clockStarted = now;
            m_clockBase = m_pictures.empty() ? m_clockBase : std::max(m_clockBase, m_pictures.front().first);
        }
        return m_clockBase + std::chrono::duration<double>(now - *m_clockStarted).count();
    }

    void advanceClock() {
        if (!m_stream && m_audioIndex < 0 && !m_pictures.empty()) {
            // No sound to pace by: wait for the next picture's moment.
            const double wait = m_pictures.front().first - clock();
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.05)));
        }
        const double now = clock();
        {
            std::lock_guard lock(m_mutex);
            if (m_seekTarget) return;
            m_position = now;
            if (m_wantPlaying) m_status = PlaybackStatus::playing;
        }
        deliverPictures(now);
        // One tick for this step of the clock, however many tenths it passed: after a jump
        // the ticks go on a tenth from here.
        if (now >= m_nextTick) {
            m_nextTick += tickInterval;
            if (m_nextTick <= now) m_nextTick = now + tickInterval;
            postToMain([now](FFmpegMediaPlayer& player) {
                if (player.onTick) player.onTick(now);
            });
        }
    }

    void deliverPictures(double now) {
        std::optional<MediaReader::Picture> due;
        double dueStamp = 0;
        while (!m_pictures.empty() && m_pictures.front().first <= now) {
            if (due && m_logsPictures) logPicture("dropped", dueStamp, now);
            due = std::move(m_pictures.front().second);
            dueStamp = m_pictures.front().first;
            m_pictures.pop_front();
        }
        if (!due) return;
        m_pictureShown = true;
        const auto handed = std::chrono::steady_clock::now();
        postToMain([picture = std::move(*due), dueStamp, now, handed](FFmpegMediaPlayer& player) {
            if (player.onFrame) player.onFrame(picture);
            // The clock has gone on while the picture waited for the main thread.
            if (player.m_logsPictures)
                logPicture("showed", dueStamp,
                           now + std::chrono::duration<double>(std::chrono::steady_clock::now() - handed).count());
        });
    }

    // With TOVRIN_PLAYBACK_LOG set, a line for each picture shown or dropped and where the
    // clock (the sound's, when there is sound) stood then, for measuring how well pictures
    // keep to the sound.
    static void logPicture(const char* what, double stamp, double clock) {
        char line[96];
        std::snprintf(line, sizeof line, "media playback: %s the picture of %.3f s at %.3f s of the clock", what, stamp,
                      clock);
        Log::info(line);
    }

    std::unique_ptr<StreamIO> m_io; // before the format, which reads through it
    FormatPointer m_format;
    std::optional<double> m_length; // set before the thread starts, then only read
    MainQueue& m_mainQueue;
    CodecPointer m_audio;
    CodecPointer m_video;
    int m_audioIndex = -1;
    int m_videoIndex = -1;
    ResamplerPointer m_resampler;
    ScalerPointer m_scaler;
    SimplePointer m_stream;
    std::vector<float> m_samples;
    std::atomic<float> m_gain = 1.0f; // set on the main thread, read on the player's
    std::deque<std::pair<double, MediaReader::Picture>> m_pictures;
    double m_dropBefore = 0;
    double m_written = 0;
    double m_clockBase = 0;
    std::optional<std::chrono::steady_clock::time_point> m_clockStarted;
    double m_nextTick = tickInterval;
    bool m_pictureShown = false;
    const bool m_logsPictures = std::getenv("TOVRIN_PLAYBACK_LOG") != nullptr;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_wantPlaying = false;
    std::optional<double> m_seekTarget;
    std::optional<double> m_resumeAt; // where a failed read stopped playback
    bool m_interruptionLogged = false;
    bool m_seekExact = true;
    double m_position = 0;
    PlaybackStatus m_status = PlaybackStatus::paused;

    std::shared_ptr<FFmpegMediaPlayer*> m_self;
    std::jthread m_thread;
};

} // namespace

std::unique_ptr<MediaPlayer> openFFmpegMediaPlayer(const std::filesystem::path& file, MainQueue& mainQueue) {
    FormatPointer format = openLocalMPEG4(file);
    if (!format) return nullptr;
    auto player = std::make_unique<FFmpegMediaPlayer>(std::move(format), mainQueue);
    if (!player->playable()) {
        Log::warning("cannot play " + file.filename().string() + ": no track to decode");
        return nullptr;
    }
    return player;
}

std::unique_ptr<MediaPlayer> openFFmpegMediaPlayer(std::unique_ptr<MediaInput> input, MainQueue& mainQueue) {
    if (!input) return nullptr;
    auto io = std::make_unique<StreamIO>();
    io->input = std::move(input);
    FormatPointer format = openStreamedMPEG4(*io);
    if (!format) return nullptr;
    const std::string name = io->input->name();
    auto player = std::make_unique<FFmpegMediaPlayer>(std::move(format), mainQueue, std::move(io));
    if (!player->playable()) {
        Log::warning("cannot play " + name + ": no track to decode");
        return nullptr;
    }
    return player;
}

} // namespace tovrin
