#pragma once

#include <filesystem>
#include <functional>
#include <memory>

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

// Opens `file` for playing; none when it is missing, unreadable or not a sound it can play.
// Main thread; it reads no more of the file than it needs to know that.
class AudioPlayers {
public:
    virtual ~AudioPlayers() = default;
    virtual std::unique_ptr<AudioPlayer> open(const std::filesystem::path& file) = 0;
};

} // namespace tovrin
