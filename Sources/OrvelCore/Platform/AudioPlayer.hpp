#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Platform/MediaReader.hpp"

namespace tovrin {

// One sound file opened for playing once from its start at the default volume. `onFinished`
// is called when the sound has played to its end (also when decoding failed on the way),
// on a playback thread; `stop` never calls it. Destroying the player stops it.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    virtual void play() = 0;
    virtual void stop() = 0;

    std::function<void()> onFinished;
};

// What a media player is doing: stopped by a pause or never started, asked to play but
// waiting for data or the sound device, or playing.
enum class PlaybackStatus { paused, waiting, playing };

// One media file opened for playing with a position that can be moved. It starts paused at
// 0. `onTick` is called every 0.1 s of playback with the position (at most once for each
// step the clock takes, however far a seek moved it), `onEnd` when it has
// played to the end and `onFrame` with each picture of the video as it is due; all on the
// main queue, never from inside a call of this player.
// Destroying the player stops it and calls neither any more.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    // `exact`: playback resumes at `seconds` itself, decoded from the key frame before it;
    // otherwise at the nearest point that is quick to reach. A time outside the media lands
    // at its start or end (`seekableTime`); not a number is the start.
    virtual void seek(double seconds, bool exact) = 0;
    virtual double position() const = 0;
    // The media's own length in seconds; none when the media does not say.
    virtual std::optional<double> length() const { return std::nullopt; }
    virtual PlaybackStatus status() const = 0;
    // How loud the sound plays: 0 is silent, 1 (the start) the media's own loudness. Heard
    // within a tenth of a second; the pictures go on at any level.
    virtual void setVolume(double level) = 0;

    std::function<void(double position)> onTick;
    std::function<void()> onEnd;
    std::function<void(const MediaReader::Picture& picture)> onFrame;
};

// Opens `file` for playing; none when it is missing, unreadable or not a sound it can play.
// Main thread; it reads no more of the file than it needs to know that.
class AudioPlayers {
public:
    virtual ~AudioPlayers() = default;
    virtual std::unique_ptr<AudioPlayer> open(const std::filesystem::path& file) = 0;

    // Opens `file` for playing with a position; none when it cannot be opened or these
    // players do not play media with a position.
    virtual std::unique_ptr<MediaPlayer> openMedia(const std::filesystem::path& file) {
        (void)file;
        return nullptr;
    }
    // Opens media read from the address `url` while it plays; none when the address is not
    // https (or http to this computer) or these players do not stream. The player waits
    // (status waiting) while the first bytes come.
    virtual std::unique_ptr<MediaPlayer> openStream(const std::string& url) {
        (void)url;
        return nullptr;
    }
};

} // namespace tovrin
