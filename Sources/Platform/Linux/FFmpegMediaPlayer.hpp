#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "OrvelCore/Platform/AudioPlayer.hpp"

namespace tovrin {

class MainQueue;

// Plays a local MPEG-4 file: FFmpeg demuxes and decodes on a thread of its own, the sound
// goes to a PulseAudio playback stream whose clock paces the pictures, and the pictures
// come out as RGBA on the main queue. An exact seek decodes from the key frame before the
// target and drops what comes before it. None when the file is not a local MPEG-4 file with
// a track it can decode.
std::unique_ptr<MediaPlayer> openFFmpegMediaPlayer(const std::filesystem::path& file, MainQueue& mainQueue);

// The bytes of a media file that is no local file, read for FFmpeg on the player's thread.
class MediaInput {
public:
    virtual ~MediaInput() = default;
    // Up to `size` bytes at the current position; 0 or a negative libav error at the end
    // (AVERROR_EOF) or on a failure.
    virtual int read(std::uint8_t* buffer, int size) = 0;
    // As libav's seek callback: SEEK_SET, SEEK_CUR, SEEK_END or AVSEEK_SIZE.
    virtual std::int64_t seek(std::int64_t offset, int whence) = 0;
    // Whether the last read failed (the end of the media is no failure).
    virtual bool failed() const = 0;
    // How many reads have failed so far.
    virtual std::uint64_t failures() const = 0;
    // Makes a read under way, and every later one, fail at once. Any thread.
    virtual void cancel() = 0;
    // What log lines call it: never anything secret of its address.
    virtual std::string name() const = 0;
};

// Plays MPEG-4 media read from `input`, like a local file. A read that fails on the way
// pauses playback where it stopped, with one log line, instead of ending it; playing again
// resumes from there. None when the input holds no MPEG-4 media with a track to decode.
// Opening reads the start of the media: call it off the main thread for remote input.
std::unique_ptr<MediaPlayer> openFFmpegMediaPlayer(std::unique_ptr<MediaInput> input, MainQueue& mainQueue);

} // namespace tovrin
