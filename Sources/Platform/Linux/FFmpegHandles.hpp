#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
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

// The containers the program writes and reads. Media comes from other people too (a team's
// recordings), so no demuxer beyond these may read it: no playlists (HLS, concat) or other
// formats that would make FFmpeg open further files or addresses.
inline constexpr const char* ownContainers = "mov,mp4,m4a,wav";
inline constexpr const char* mpeg4Containers = "mov,mp4,m4a";

// Opens a local file with only the "file" protocol and the demuxers in `formats` (a comma
// list), the demuxer `forced` when one is given. A libav error code, or 0 with `*opened` set.
inline int openLocal(const std::filesystem::path& file, const char* formats, const AVInputFormat* forced,
                     AVFormatContext** opened) {
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) return AVERROR(ENOMEM);
    context->format_whitelist = av_strdup(formats);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // "file:" keeps a name such as "http:x" or "concat:a|b" from being read as a protocol.
    const std::string url = "file:" + std::filesystem::absolute(file).string();
    const int error = avformat_open_input(&context, url.c_str(), forced, &options); // frees `context` on failure
    av_dict_free(&options);
    if (error < 0) return error;
    *opened = context;
    return 0;
}

} // namespace tovrin::FFmpeg
