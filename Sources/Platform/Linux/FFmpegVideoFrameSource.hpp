#pragma once

#include "OrvelCore/Platform/VideoFrameSource.hpp"

namespace tovrin {

// Pictures from a video file through FFmpeg (libavformat, libavcodec, libswscale): the frame
// shown at each asked time, turned upright by the stream's display matrix and scaled to grey
// within the largest size. Seeks to a key frame before a time that lies ahead and decodes
// forward from there. Each asset is used by one thread at a time.
class FFmpegVideoFrameSource final : public VideoFrameSource {
public:
    std::unique_ptr<Asset> open(const std::filesystem::path& media) override;
};

} // namespace tovrin
