#pragma once

#include <cstdint>
#include <memory>

#include "Platform/Linux/FFmpegHandles.hpp"
#include "Platform/Linux/FFmpegMediaPlayer.hpp"

namespace tovrin {

// libav's custom I/O over a media input. Owners free the format that reads through it first.
struct StreamIO {
    std::unique_ptr<MediaInput> input;
    AVIOContext* context = nullptr;

    StreamIO() = default;
    StreamIO(const StreamIO&) = delete;
    StreamIO& operator=(const StreamIO&) = delete;
    ~StreamIO();
};

// The MPEG-4 demuxer over the input, and nothing else: no protocol may be opened from inside
// the media (a reference to another file or address finds none allowed). None, with one log
// line, when the input holds no MPEG-4 media whose tracks can be read.
FFmpeg::FormatPointer openStreamedMPEG4(StreamIO& io);

} // namespace tovrin
