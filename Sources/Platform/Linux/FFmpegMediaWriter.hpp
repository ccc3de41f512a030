#pragma once

#include "OrvelCore/Platform/MediaWriter.hpp"

namespace tovrin {

// Writers made with libavformat and libavcodec: H.264 (libx264) video and AAC audio in
// fragmented MPEG-4, so that a file cut short stays readable up to its last fragment. The
// file is created new (owner-only, never through a symbolic link) and synchronised to disk
// every two seconds while it is written.
class FFmpegMediaWriterFactory final : public MediaWriterFactory {
public:
    // Sends FFmpeg's error messages to the log (once per process) and drops its chatter.
    FFmpegMediaWriterFactory();
    std::unique_ptr<MediaWriter> create(const MediaWriterSettings& settings) override;
};

} // namespace tovrin
