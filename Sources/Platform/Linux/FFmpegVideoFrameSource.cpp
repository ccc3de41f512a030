#include "Platform/Linux/FFmpegVideoFrameSource.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "Platform/Linux/FFmpegHandles.hpp"

namespace tovrin {
namespace {

using FFmpeg::CodecPointer;
using FFmpeg::errorText;
using FFmpeg::FormatPointer;
using FFmpeg::FramePointer;
using FFmpeg::PacketPointer;
using FFmpeg::ScalerPointer;

// Turns a picture by a quarter turn, a half turn or three quarters, clockwise.
GreyImage rotated(const GreyImage& image, int quarterTurns) {
    if (quarterTurns == 0) return image;
    const bool swaps = quarterTurns % 2 == 1;
    GreyImage result{swaps ? image.height : image.width, swaps ? image.width : image.height,
                     std::vector<std::uint8_t>(image.pixels.size())};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            int targetX = x;
            int targetY = y;
            switch (quarterTurns) {
            case 1: targetX = image.height - 1 - y, targetY = x; break;
            case 2: targetX = image.width - 1 - x, targetY = image.height - 1 - y; break;
            case 3: targetX = y, targetY = image.width - 1 - x; break;
            default: break;
            }
            result.pixels[static_cast<std::size_t>(targetY) * result.width + targetX] = image.at(x, y);
        }
    }
    return result;
}

class FFmpegAsset final : public VideoFrameSource::Asset {
public:
    explicit FFmpegAsset(const std::filesystem::path& media) {
        if (const auto problem = FFmpeg::notAMediaFile(media))
            throw VideoFrameError("cannot open " + media.filename().string() + ": " + *problem);
        // Teammates' recordings come here too: only plain files and the program's own containers.
        AVFormatContext* opened = nullptr;
        if (const int error = FFmpeg::openLocal(media, FFmpeg::ownContainers, nullptr, &opened); error < 0) {
            throw VideoFrameError("cannot open " + media.filename().string() + ": " + errorText(error));
        }
        m_format.reset(opened);
        if (const int error = avformat_find_stream_info(m_format.get(), nullptr); error < 0) {
            throw VideoFrameError("cannot read the streams of " + media.filename().string() + ": " + errorText(error));
        }
        const AVCodec* decoder = nullptr;
        m_streamIndex = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (m_format->duration > 0) m_duration = static_cast<double>(m_format->duration) / AV_TIME_BASE;
        if (m_streamIndex < 0 || !decoder) return;
        m_stream = m_format->streams[m_streamIndex];
        if (m_duration <= 0 && m_stream->duration > 0)
            m_duration = static_cast<double>(m_stream->duration) * av_q2d(m_stream->time_base);

        m_codec.reset(avcodec_alloc_context3(decoder));
        if (!m_codec) throw VideoFrameError("out of memory");
        if (avcodec_parameters_to_context(m_codec.get(), m_stream->codecpar) < 0)
            throw VideoFrameError("bad video parameters");
        m_codec->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
        if (const int error = avcodec_open2(m_codec.get(), decoder, nullptr); error < 0) {
            throw VideoFrameError("cannot decode the video: " + errorText(error));
        }
        readRotation();
        m_packet.reset(av_packet_alloc());
        if (!m_packet) throw VideoFrameError("out of memory");
    }

    bool hasVideo() const override { return m_stream != nullptr; }
    double duration() const override { return m_duration; }

    void images(const std::vector<double>& times, double tolerance, int maxWidth, int maxHeight,
                const std::function<bool(std::optional<GreyImage>, double)>& onImage) override {
        if (!m_stream) return;
        for (const double time : times) {
            const auto shown = frameAt(time, tolerance);
            if (!shown) {
                if (!onImage(std::nullopt, time)) return;
                continue;
            }
            auto image = convert(*shown->frame, maxWidth, maxHeight);
            if (!onImage(std::move(image), shown->time)) return;
        }
    }

private:
    struct Decoded {
        FramePointer frame;
        double time = 0;
    };

    void readRotation() {
        size_t size = 0;
        const auto* matrix =
            reinterpret_cast<const int32_t*>(av_stream_get_side_data(m_stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
        if (!matrix || size < 9 * sizeof(int32_t)) return;
        const double angle = -av_display_rotation_get(matrix); // clockwise degrees to turn the picture upright
        if (!std::isfinite(angle)) return;
        const long quarter = std::lround(angle / 90.0);
        m_quarterTurns = static_cast<int>(((quarter % 4) + 4) % 4);
    }

    double secondsOf(int64_t timestamp) const {
        int64_t start = m_stream->start_time == AV_NOPTS_VALUE ? 0 : m_stream->start_time;
        return static_cast<double>(timestamp - start) * av_q2d(m_stream->time_base);
    }

    // The next decoded frame, or none at the end of the stream.
    std::optional<Decoded> decodeNext() {
        while (true) {
            FramePointer frame(av_frame_alloc());
            if (!frame) return std::nullopt;
            const int received = avcodec_receive_frame(m_codec.get(), frame.get());
            if (received == 0) {
                const int64_t timestamp =
                    frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
                return Decoded{std::move(frame), timestamp == AV_NOPTS_VALUE ? m_lastTime : secondsOf(timestamp)};
            }
            if (received == AVERROR_EOF) return std::nullopt;
            if (received != AVERROR(EAGAIN)) return std::nullopt;
            if (m_draining) return std::nullopt;
            // Feed the decoder one more packet of the video stream.
            while (true) {
                const int read = av_read_frame(m_format.get(), m_packet.get());
                if (read < 0) {
                    m_draining = true;
                    avcodec_send_packet(m_codec.get(), nullptr);
                    break;
                }
                const bool ours = m_packet->stream_index == m_streamIndex;
                if (ours) avcodec_send_packet(m_codec.get(), m_packet.get());
                av_packet_unref(m_packet.get());
                if (ours) break;
            }
        }
    }

    void seek(double time) {
        const int64_t start = m_stream->start_time == AV_NOPTS_VALUE ? 0 : m_stream->start_time;
        const auto target = static_cast<int64_t>(std::max(0.0, time) / av_q2d(m_stream->time_base)) + start;
        av_seek_frame(m_format.get(), m_streamIndex, target, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(m_codec.get());
        m_draining = false;
        m_current.reset();
        m_ahead.reset();
    }

    // The frame shown at `time`: the last one that starts by `time` + tolerance, or, before the
    // first frame, the first one.
    const Decoded* frameAt(double time, double tolerance) {
        const bool far = !m_positioned || (m_current && time - m_current->time > 3.0) ||
                         (!m_current && m_ahead && time - m_ahead->time > 3.0) ||
                         (m_current && time + tolerance < m_current->time);
        if (far) {
            seek(time - tolerance);
            m_positioned = true;
        }
        const double limit = time + tolerance;
        while (true) {
            if (!m_ahead) m_ahead = decodeNext();
            if (!m_ahead) break;
            if (m_ahead->time > limit) break;
            m_lastTime = m_ahead->time;
            m_current = std::move(m_ahead);
            m_ahead.reset();
        }
        if (m_current) return &*m_current;
        if (m_ahead) return &*m_ahead;
        return nullptr;
    }

    GreyImage convert(const AVFrame& frame, int maxWidth, int maxHeight) {
        const bool swaps = m_quarterTurns % 2 == 1;
        const int shownWidth = swaps ? frame.height : frame.width;
        const int shownHeight = swaps ? frame.width : frame.height;
        const double scale = std::min({1.0, double(maxWidth) / shownWidth, double(maxHeight) / shownHeight});
        int width = std::max(1, static_cast<int>(std::lround((swaps ? shownHeight : shownWidth) * scale)));
        int height = std::max(1, static_cast<int>(std::lround((swaps ? shownWidth : shownHeight) * scale)));
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame.width, frame.height,
                                            static_cast<AVPixelFormat>(frame.format), width, height, AV_PIX_FMT_GRAY8,
                                            SWS_AREA, nullptr, nullptr, nullptr));
        GreyImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
        if (!m_scaler) return image;
        uint8_t* planes[4] = {image.pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {width, 0, 0, 0};
        sws_scale(m_scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
        return rotated(image, m_quarterTurns);
    }

    FormatPointer m_format;
    CodecPointer m_codec;
    PacketPointer m_packet;
    ScalerPointer m_scaler;
    AVStream* m_stream = nullptr;
    int m_streamIndex = -1;
    double m_duration = 0;
    int m_quarterTurns = 0;
    bool m_positioned = false;
    bool m_draining = false;
    double m_lastTime = 0;
    std::optional<Decoded> m_current; // the frame shown up to the last asked time
    std::optional<Decoded> m_ahead;   // decoded, but later than the last asked time
};

} // namespace

std::unique_ptr<VideoFrameSource::Asset> FFmpegVideoFrameSource::open(const std::filesystem::path& media) {
    return std::make_unique<FFmpegAsset>(media);
}

} // namespace tovrin
