#include "OrvelCore/Dictations/DictationAudioPlayer.hpp"

namespace tovrin {

DictationAudioPlayer::DictationAudioPlayer(AudioPlayers& players, MainQueue& mainQueue)
    : m_players(players)
    , m_mainQueue(mainQueue)
    , m_self(std::make_shared<DictationAudioPlayer*>(this)) {}

DictationAudioPlayer::~DictationAudioPlayer() {
    *m_self = nullptr;
    if (m_player) m_player->stop();
}

void DictationAudioPlayer::toggle(const std::filesystem::path& file) {
    if (m_playing == file) {
        if (m_player) m_player->stop();
        setPlaying(std::nullopt);
        return;
    }
    if (m_player) m_player->stop();
    auto player = m_players.open(file);
    if (!player) {
        // What played was stopped: no row may go on showing it as playing.
        setPlaying(std::nullopt);
        return;
    }
    const std::uint64_t sound = ++m_sound;
    player->onFinished = [self = std::weak_ptr(m_self), &queue = m_mainQueue, sound] {
        queue.post([self, sound] {
            const auto owner = self.lock();
            if (!owner || !*owner) return;
            DictationAudioPlayer& audio = **owner;
            if (audio.m_sound == sound) audio.setPlaying(std::nullopt);
        });
    };
    player->play();
    m_player = std::move(player);
    setPlaying(file);
}

void DictationAudioPlayer::setPlaying(std::optional<std::filesystem::path> file) {
    if (m_playing == file) return;
    m_playing = std::move(file);
    changed.emit();
}

} // namespace tovrin
