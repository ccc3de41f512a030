#pragma once

#include <filesystem>
#include <memory>

#include "OrvelCore/Platform/AudioPlayer.hpp"

namespace tovrin {

class MainQueue;

// Plays a local MPEG-4 file: FFmpeg demuxes and decodes on a thread of its own, the sound
// goes to a PulseAudio playback stream whose clock paces the pictures, and the pictures
// come out as RGBA on the main queue. An exact seek decodes from the key frame before the
// target and drops what comes before it. None when the file is not a local MPEG-4 file with
// a track it can decode.
std::unique_ptr<MediaPlayer> openFFmpegMediaPlayer(const std::filesystem::path& file, MainQueue& mainQueue);

} // namespace tovrin
