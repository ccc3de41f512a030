#pragma once

#include "OrvelCore/Platform/AudioPlayer.hpp"
#include "OrvelCore/Platform/MediaReader.hpp"

namespace tovrin {

// Sound files played through PulseAudio's default sink: FFmpeg decodes the file to mono
// float on a playback thread, which writes it to a playback stream as it goes. Opening
// reads only the file's header.
class PulseAudioFilePlayers final : public AudioPlayers {
public:
    explicit PulseAudioFilePlayers(MediaReader& reader)
        : m_reader(reader) {}
    std::unique_ptr<AudioPlayer> open(const std::filesystem::path& file) override;

    static constexpr int playbackRate = 48000;

private:
    MediaReader& m_reader;
};

} // namespace tovrin
