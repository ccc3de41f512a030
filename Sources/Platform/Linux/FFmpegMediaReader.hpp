#pragma once

#include "OrvelCore/Platform/MediaReader.hpp"

namespace tovrin {

// MediaReader on FFmpeg: libavformat demuxes, libavcodec decodes, libswresample makes 16 kHz
// mono float and libswscale RGBA pictures. A read that meets the end of a file cut short
// (a damaged or missing last fragment) ends there with what came before; a packet that does
// not decode is skipped.
class FFmpegMediaReader final : public MediaReader {
public:
    Info probe(const std::filesystem::path& file) override;
    Decoded decodeAll(const std::filesystem::path& file, std::stop_token stop = {}) override;
    std::size_t audioTrackCount(const std::filesystem::path& file) override;
    void readAudio(const std::filesystem::path& file, std::size_t track, int sampleRate,
                   const AudioBuffer& onBuffer) override;
    void readPictures(const std::filesystem::path& file, std::span<const double> times, double tolerance,
                      const PictureHandler& onPicture) override;
    void readStreamPictures(const std::string& url, std::span<const double> times, double tolerance,
                            const PictureHandler& onPicture) override;
};

} // namespace tovrin
