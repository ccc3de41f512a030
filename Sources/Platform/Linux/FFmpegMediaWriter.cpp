#include "Platform/Linux/FFmpegMediaWriter.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "OrvelCore/Foundation/Log.hpp"
#include "Platform/Linux/FFmpegHandles.hpp"

namespace tovrin {

namespace {

constexpr int ioBufferSize = 64 * 1024;
constexpr auto syncPeriod = std::chrono::seconds(2);
constexpr double largestGap = 10.0; // seconds of silence a track is padded with at most, at once
constexpr int videoBuffers = 8;     // pictures waiting for the encoder, at most

using FFmpeg::errorText;
using CodecContextPtr = FFmpeg::CodecPointer;
using FramePtr = FFmpeg::FramePointer;
using PacketPtr = FFmpeg::PacketPointer;

[[noreturn]] void fail(MediaWriterError::Case errorCase, const std::string& what, int code) {
    // FFmpeg's errors of the file system are negated errno values.
    throw MediaWriterError(errorCase, what + ": " + errorText(code), code < 0 && code > -4096 ? -code : 0);
}

class Writer final : public MediaWriter {
public:
    explicit Writer(const MediaWriterSettings& settings);
    ~Writer() override;

    bool writeVideo(const VideoFrame& frame, double seconds) override;
    void writeAudio(std::size_t track, std::span<const float> interleaved, double seconds) override;
    void finish() override;

private:
    struct AudioTrack {
        AVStream* stream = nullptr;
        CodecContextPtr codec;
        FramePtr frame;
        PacketPtr packet;
        int channels = 1;
        int sampleRate = 48000;
        std::vector<float> pending; // interleaved, less than one encoder frame
        std::int64_t cursor = 0;    // frames handed to the encoder
    };

    void openFile();
    void addVideo(const VideoTrackSettings& video);
    void addAudio(const AudioTrackSettings& audio);
    void encode(AVCodecContext* codec, AVFrame* frame, AVPacket* packet, AVStream* stream);
    void encodeAudioFrames(AudioTrack& track, bool final);
    void closeFile();
    void syncLoop(std::stop_token stop);
    void encodeVideo();
    void endVideo();

    static int writePacket(void* self, std::uint8_t* data, int size);
    static std::int64_t seek(void* self, std::int64_t offset, int whence);

    MediaWriterSettings m_settings;
    int m_descriptor = -1;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    bool m_headerWritten = false;
    bool m_finished = false;

    AVStream* m_videoStream = nullptr;
    CodecContextPtr m_videoCodec;
    // Pictures go from the caller's thread, converted, to the encoder's own thread through a
    // few buffers, so a slow encoder frame (its first ones are) never holds up the next grab.
    std::vector<FramePtr> m_videoFrames;  // the buffers, owned here
    std::vector<AVFrame*> m_freeFrames;   // under m_videoMutex
    std::deque<AVFrame*> m_pendingFrames; // under m_videoMutex
    std::mutex m_videoMutex;
    std::condition_variable m_videoWake;
    bool m_videoEnded = false;         // under m_videoMutex
    std::exception_ptr m_videoFailure; // under m_videoMutex
    PacketPtr m_videoPacket;
    FFmpeg::ScalerPointer m_scaler;
    std::int64_t m_lastVideoPts = -1;
    std::thread m_videoEncoder;

    std::vector<std::unique_ptr<AudioTrack>> m_audio;
    std::mutex m_muxMutex; // guards the muxer and the file
    std::mutex m_syncMutex;
    std::condition_variable_any m_syncWake;
    std::jthread m_sync;
};

Writer::Writer(const MediaWriterSettings& settings)
    : m_settings(settings) {
    const char* muxer = settings.container == MediaContainer::m4a ? "ipod" : "mp4";
    int status = avformat_alloc_output_context2(&m_format, nullptr, muxer, nullptr);
    if (status < 0 || !m_format) fail(MediaWriterError::Case::cannotCreate, "cannot make the file's muxer", status);
    try {
        if (settings.video) addVideo(*settings.video);
        for (const auto& audio : settings.audio)
            addAudio(audio);
        openFile();
        AVDictionary* options = nullptr;
        // A fragment every two seconds (one without video), so a file cut short loses at most
        // that much; the fragments do not wait for keyframes, which would cost encoding time.
        av_dict_set(&options, "movflags", "empty_moov+default_base_moof", 0);
        av_dict_set(&options, "frag_duration", m_videoStream ? "2000000" : "1000000", 0);
        m_format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
        status = avformat_write_header(m_format, &options);
        av_dict_free(&options);
        if (status < 0) fail(MediaWriterError::Case::cannotCreate, "cannot write the file's header", status);
        m_headerWritten = true;
    } catch (...) {
        closeFile();
        throw;
    }
    m_sync = std::jthread([this](std::stop_token stop) { syncLoop(stop); });
    if (m_videoStream) m_videoEncoder = std::thread([this] { encodeVideo(); });
}

Writer::~Writer() {
    endVideo();
    m_sync = {};
    closeFile();
}

void Writer::addVideo(const VideoTrackSettings& video) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        throw MediaWriterError(MediaWriterError::Case::encoderMissing, "the H.264 encoder (libx264) is missing");
    m_videoCodec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* context = m_videoCodec.get();
    context->width = video.width;
    context->height = video.height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, video.framesPerSecond};
    context->framerate = AVRational{video.framesPerSecond, 1};
    // The encoder's own keyframe distance; fragments do not wait for keyframes (below).
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", video.preset.c_str(), 0);
    // Four frame threads keep up with 1080p at 30 frames a second; more only add memory to
    // fill and threads to wake (the encoder's own choice is one and a half per core, which
    // drops the first frames while its buffers are first touched).
    const double screens = double(video.width) * video.height / (1920.0 * 1080.0);
    const int threads = std::clamp(static_cast<int>(std::ceil(screens * 4)), 2, 8);
    av_dict_set(&options, "threads", std::to_string(threads).c_str(), 0);
    const int status = avcodec_open2(context, codec, &options);
    av_dict_free(&options);
    if (status < 0) fail(MediaWriterError::Case::encoderMissing, "cannot start the H.264 encoder", status);

    m_videoStream = avformat_new_stream(m_format, nullptr);
    m_videoStream->time_base = context->time_base;
    avcodec_parameters_from_context(m_videoStream->codecpar, context);
    for (int index = 0; index < videoBuffers; ++index) {
        FramePtr frame(av_frame_alloc());
        frame->format = context->pix_fmt;
        frame->width = context->width;
        frame->height = context->height;
        if (av_frame_get_buffer(frame.get(), 0) < 0) {
            throw MediaWriterError(MediaWriterError::Case::cannotCreate, "cannot make a picture buffer");
        }
        m_freeFrames.push_back(frame.get());
        m_videoFrames.push_back(std::move(frame));
    }
    m_videoPacket.reset(av_packet_alloc());
}

void Writer::addAudio(const AudioTrackSettings& audio) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) throw MediaWriterError(MediaWriterError::Case::encoderMissing, "the AAC encoder is missing");
    auto track = std::make_unique<AudioTrack>();
    track->channels = std::max(1, audio.format.channels);
    track->sampleRate = audio.format.sampleRate;
    track->codec.reset(avcodec_alloc_context3(codec));
    AVCodecContext* context = track->codec.get();
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = audio.format.sampleRate;
    av_channel_layout_default(&context->ch_layout, track->channels);
    context->bit_rate = audio.bitRate;
    context->time_base = AVRational{1, audio.format.sampleRate};
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int status = avcodec_open2(context, codec, nullptr);
    if (status < 0) fail(MediaWriterError::Case::encoderMissing, "cannot start the AAC encoder", status);

    track->stream = avformat_new_stream(m_format, nullptr);
    track->stream->time_base = context->time_base;
    avcodec_parameters_from_context(track->stream->codecpar, context);
    track->frame.reset(av_frame_alloc());
    track->frame->format = context->sample_fmt;
    track->frame->nb_samples = context->frame_size;
    track->frame->sample_rate = context->sample_rate;
    av_channel_layout_copy(&track->frame->ch_layout, &context->ch_layout);
    if (av_frame_get_buffer(track->frame.get(), 0) < 0) {
        throw MediaWriterError(MediaWriterError::Case::cannotCreate, "cannot make a sound buffer");
    }
    track->packet.reset(av_packet_alloc());
    m_audio.push_back(std::move(track));
}

void Writer::openFile() {
    m_descriptor = ::open(m_settings.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_descriptor < 0) {
        throw MediaWriterError(MediaWriterError::Case::cannotCreate,
                               "cannot create " + m_settings.file.string() + ": " + std::strerror(errno));
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    m_io = avio_alloc_context(buffer, ioBufferSize, 1, this, nullptr, &Writer::writePacket, &Writer::seek);
    if (!m_io) {
        av_free(buffer);
        throw MediaWriterError(MediaWriterError::Case::cannotCreate, "cannot make the file's output");
    }
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
}

int Writer::writePacket(void* self, std::uint8_t* data, int size) {
    const int descriptor = static_cast<Writer*>(self)->m_descriptor;
    int left = size;
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<std::size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return AVERROR(errno);
        }
        data += written;
        left -= static_cast<int>(written);
    }
    return size;
}

std::int64_t Writer::seek(void* self, std::int64_t offset, int whence) {
    const int descriptor = static_cast<Writer*>(self)->m_descriptor;
    if (whence == AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(descriptor, &status) == 0 ? status.st_size : AVERROR(errno);
    }
    const off_t position = ::lseek(descriptor, offset, whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : position;
}

void Writer::syncLoop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::unique_lock lock(m_syncMutex);
        if (m_syncWake.wait_for(lock, stop, syncPeriod, [] { return false; })) break;
        if (stop.stop_requested()) break;
        ::fdatasync(m_descriptor);
    }
}

void Writer::encode(AVCodecContext* codec, AVFrame* frame, AVPacket* packet, AVStream* stream) {
    int status = avcodec_send_frame(codec, frame);
    if (status < 0 && status != AVERROR_EOF) fail(MediaWriterError::Case::writeFailed, "cannot encode", status);
    for (;;) {
        status = avcodec_receive_packet(codec, packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
        if (status < 0) fail(MediaWriterError::Case::writeFailed, "cannot encode", status);
        if (packet->duration == 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1; // one frame
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        std::lock_guard lock(m_muxMutex);
        status = av_write_frame(m_format, packet);
        av_packet_unref(packet);
        if (status < 0)
            fail(MediaWriterError::Case::writeFailed, "cannot write " + m_settings.file.filename().string(), status);
    }
}

bool Writer::writeVideo(const VideoFrame& frame, double seconds) {
    if (!m_videoStream || m_finished || frame.empty()) return false;
    const std::int64_t pts = std::llround(seconds * m_settings.video->framesPerSecond);
    if (pts <= m_lastVideoPts) return false;
    AVFrame* picture = nullptr;
    {
        std::lock_guard lock(m_videoMutex);
        if (m_videoFailure) std::rethrow_exception(m_videoFailure);
        // Every buffer waits for the encoder: it is too far behind to take this picture.
        if (m_freeFrames.empty()) return false;
        picture = m_freeFrames.back();
        m_freeFrames.pop_back();
    }
    // The unused fourth byte is read as alpha: the conversion to 4:2:0 ignores it, and
    // libswscale has vector code for this layout but not for the one with a padding byte.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame.width, frame.height, AV_PIX_FMT_BGRA,
                                        m_videoCodec->width, m_videoCodec->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                        nullptr, nullptr, nullptr));
    const int status = m_scaler ? av_frame_make_writable(picture) : AVERROR(ENOMEM);
    if (status < 0) {
        std::lock_guard lock(m_videoMutex);
        m_freeFrames.push_back(picture);
        fail(MediaWriterError::Case::writeFailed, "cannot convert the picture", status);
    }
    const std::uint8_t* source[1] = {frame.pixels};
    const int sourceStride[1] = {frame.bytesPerRow};
    sws_scale(m_scaler.get(), source, sourceStride, 0, frame.height, picture->data, picture->linesize);
    picture->pts = pts;
    m_lastVideoPts = pts;
    {
        std::lock_guard lock(m_videoMutex);
        m_pendingFrames.push_back(picture);
    }
    m_videoWake.notify_one();
    return true;
}

void Writer::encodeVideo() {
    for (;;) {
        AVFrame* picture = nullptr;
        {
            std::unique_lock lock(m_videoMutex);
            m_videoWake.wait(lock, [&] { return m_videoEnded || !m_pendingFrames.empty(); });
            if (m_pendingFrames.empty()) return;
            picture = m_pendingFrames.front();
            m_pendingFrames.pop_front();
        }
        std::exception_ptr failure;
        try {
            encode(m_videoCodec.get(), picture, m_videoPacket.get(), m_videoStream);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(m_videoMutex);
        m_freeFrames.push_back(picture);
        if (failure && !m_videoFailure) m_videoFailure = failure;
    }
}

// Lets the encoder thread take what is pending and waits for it to end.
void Writer::endVideo() {
    if (!m_videoEncoder.joinable()) return;
    {
        std::lock_guard lock(m_videoMutex);
        m_videoEnded = true;
    }
    m_videoWake.notify_one();
    m_videoEncoder.join();
}

void Writer::writeAudio(std::size_t index, std::span<const float> interleaved, double seconds) {
    if (index >= m_audio.size() || m_finished) return;
    AudioTrack& track = *m_audio[index];
    const auto channels = static_cast<std::size_t>(track.channels);
    const std::int64_t end = track.cursor + static_cast<std::int64_t>(track.pending.size() / channels);
    const std::int64_t wanted = std::llround(seconds * track.sampleRate);
    const std::int64_t gap = wanted - end;
    // A run that starts well after the track's end follows a dropout: silence keeps the
    // track on time. Small differences are the clocks' jitter and are ignored.
    if (gap > track.sampleRate / 10) {
        const std::int64_t padded =
            std::min<std::int64_t>(gap, static_cast<std::int64_t>(largestGap * track.sampleRate));
        track.pending.insert(track.pending.end(), static_cast<std::size_t>(padded) * channels, 0.0f);
        encodeAudioFrames(track, false);
    }
    track.pending.insert(track.pending.end(), interleaved.begin(), interleaved.end());
    encodeAudioFrames(track, false);
}

void Writer::encodeAudioFrames(AudioTrack& track, bool final) {
    const auto channels = static_cast<std::size_t>(track.channels);
    const auto frameSize = static_cast<std::size_t>(track.codec->frame_size);
    std::size_t offset = 0;
    while (track.pending.size() - offset >= frameSize * channels || (final && track.pending.size() > offset)) {
        const std::size_t frames = std::min(frameSize, (track.pending.size() - offset) / channels);
        if (frames == 0) break;
        const int status = av_frame_make_writable(track.frame.get());
        if (status < 0) fail(MediaWriterError::Case::writeFailed, "cannot reuse the sound buffer", status);
        track.frame->nb_samples = static_cast<int>(frames);
        for (std::size_t channel = 0; channel < channels; ++channel) {
            auto* plane = reinterpret_cast<float*>(track.frame->data[channel]);
            for (std::size_t frame = 0; frame < frames; ++frame)
                plane[frame] = track.pending[offset + frame * channels + channel];
        }
        track.frame->pts = track.cursor;
        track.cursor += static_cast<std::int64_t>(frames);
        offset += frames * channels;
        encode(track.codec.get(), track.frame.get(), track.packet.get(), track.stream);
    }
    track.pending.erase(track.pending.begin(), track.pending.begin() + static_cast<std::ptrdiff_t>(offset));
}

void Writer::finish() {
    if (m_finished) return;
    m_finished = true;
    std::exception_ptr failure;
    try {
        for (auto& track : m_audio) {
            encodeAudioFrames(*track, true);
            encode(track->codec.get(), nullptr, track->packet.get(), track->stream);
        }
        if (m_videoCodec) {
            endVideo();
            if (m_videoFailure) std::rethrow_exception(m_videoFailure);
            encode(m_videoCodec.get(), nullptr, m_videoPacket.get(), m_videoStream);
        }
        std::lock_guard lock(m_muxMutex);
        const int status = av_write_trailer(m_format);
        if (status < 0)
            fail(MediaWriterError::Case::writeFailed, "cannot finish " + m_settings.file.filename().string(), status);
        avio_flush(m_io);
        if (m_io->error < 0)
            fail(MediaWriterError::Case::writeFailed, "cannot write " + m_settings.file.filename().string(),
                 m_io->error);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure before the video was ended (a sound track's last write, on a full disk) leaves
    // the encoder thread running: it ends before the file's context is freed under it.
    endVideo();
    m_sync = {};
    if (::fsync(m_descriptor) != 0 && !failure) {
        const int error = errno;
        failure = std::make_exception_ptr(MediaWriterError(
            MediaWriterError::Case::writeFailed, std::string("cannot save the file: ") + std::strerror(error), error));
    }
    closeFile();
    if (failure) std::rethrow_exception(failure);
}

void Writer::closeFile() {
    if (m_io) {
        avio_flush(m_io);
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_format) {
        m_format->pb = nullptr;
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

// FFmpeg's own messages: errors become our log lines, the rest is dropped.
void forwardLibraryMessage(void* object, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line(object, level, format, arguments, line, sizeof line, &prefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty()) Log::warning("media: " + text);
}

} // namespace

FFmpegMediaWriterFactory::FFmpegMediaWriterFactory() {
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(forwardLibraryMessage); });
}

std::unique_ptr<MediaWriter> FFmpegMediaWriterFactory::create(const MediaWriterSettings& settings) {
    return std::make_unique<Writer>(settings);
}

} // namespace tovrin
