#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "OrvelCore/Foundation/FileDescriptor.hpp"
#include "OrvelCore/Foundation/Files.hpp"

namespace tovrin::FFmpeg {

// Owners of the libav handles, each freed with the call libav pairs with its allocation.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using FormatPointer = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPointer = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPointer = std::unique_ptr<AVPacket, PacketFreer>;
using FramePointer = std::unique_ptr<AVFrame, FrameFreer>;
using ResamplerPointer = std::unique_ptr<SwrContext, ResamplerFreer>;
using ScalerPointer = std::unique_ptr<SwsContext, ScalerFreer>;

// libav's sentence for an error code.
inline std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Why `file` is no media to hand to avformat_open_input, which would wait for good on a named
// pipe with no writer: none for a regular file, else the reason (not a regular file, or the
// open's error).
inline std::optional<std::string> notAMediaFile(const std::filesystem::path& file) {
    try {
        const FileDescriptor checked(openRegularFile(file));
        return std::nullopt;
    } catch (const NotARegularFile&) {
        return "not a regular file";
    } catch (const std::filesystem::filesystem_error& error) {
        return error.code().message();
    }
}

} // namespace tovrin::FFmpeg
