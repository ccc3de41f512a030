#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/AudioPlayer.hpp"

namespace tovrin {

// The one player of the audio kept with dictations: at most one such sound plays at a
// time, and every row of the list follows `playing` to show its play or pause symbol.
// The composition root makes the one instance. Main thread only.
class DictationAudioPlayer {
public:
    DictationAudioPlayer(AudioPlayers& players, MainQueue& mainQueue);
    ~DictationAudioPlayer();

    // Stops `file` when it is the one playing; otherwise stops what plays and starts `file`
    // from its beginning. A file that cannot be opened plays nothing, and `playing` is
    // then absent rather than naming the sound that was just stopped.
    void toggle(const std::filesystem::path& file);

    // The file whose sound was started and has neither been stopped nor played to its end.
    const std::optional<std::filesystem::path>& playing() const { return m_playing; }

    Signal<> changed;

private:
    void setPlaying(std::optional<std::filesystem::path> file);

    AudioPlayers& m_players;
    MainQueue& m_mainQueue;
    std::optional<std::filesystem::path> m_playing;
    std::unique_ptr<AudioPlayer> m_player;
    // Finish reports come from a playback thread; they are posted back and checked against
    // the sound they were made for, so a late report of a replaced sound changes nothing.
    std::uint64_t m_sound = 0;
    std::shared_ptr<DictationAudioPlayer*> m_self;
};

} // namespace tovrin
