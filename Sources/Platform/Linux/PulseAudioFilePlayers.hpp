#pragma once

#include "OrvelCore/Platform/AudioPlayer.hpp"
#include "OrvelCore/Platform/MediaReader.hpp"

namespace tovrin {

class MainQueue;

// Sound files played through PulseAudio's default sink: FFmpeg decodes the file to mono
// float on a playback thread, which writes it to a playback stream as it goes. Opening
// reads only the file's header. Media with a position (recordings) play through FFmpeg on a
// thread of their own into the same sink, reporting to `mainQueue`; without one they do not.
class PulseAudioFilePlayers final : public AudioPlayers {
public:
    explicit PulseAudioFilePlayers(MediaReader& reader, MainQueue* mainQueue = nullptr)
        : m_reader(reader)
        , m_mainQueue(mainQueue) {}
    std::unique_ptr<AudioPlayer> open(const std::filesystem::path& file) override;
    std::unique_ptr<MediaPlayer> openMedia(const std::filesystem::path& file) override;
    std::unique_ptr<MediaPlayer> openStream(const std::string& url) override;

    static constexpr int playbackRate = 48000;

private:
    MediaReader& m_reader;
    MainQueue* m_mainQueue;
};

} // namespace tovrin
