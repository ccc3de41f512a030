#pragma once

#include <optional>

#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// What the audio player card needs of the player of a voice note or an audio recording.
// The player itself comes with the recording detail view. Main thread only.
class PlayerController {
public:
    virtual ~PlayerController() = default;

    // Published: the position in seconds and whether it plays; `changed` after either moves.
    virtual double time() const = 0;
    virtual void setTime(double seconds) = 0;
    virtual bool playing() const = 0;
    virtual void setPlaying(bool playing) = 0;
    // Whether the platform player exists yet (it is made on the first play).
    virtual bool hasPlayer() const = 0;
    virtual void pausePlayer() = 0;
    // Moves the platform player to `seconds` exactly, playing or not as before.
    virtual void seekPlayer(double seconds) = 0;

    // Where a player made now starts.
    virtual double posterTime() const = 0;
    virtual void setPosterTime(double seconds) = 0;

    // Plays from `seconds`, or from the current position when none (a new player: from the
    // poster time). Does nothing without a media file.
    virtual void play(std::optional<double> seconds) = 0;
    virtual void preparePoster() = 0;

    Signal<> changed;
};

} // namespace tovrin
