#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Platform/AudioPlayer.hpp"
#include "OrvelCore/Platform/MediaReader.hpp"
#include "OrvelCore/Theme/PlayerController.hpp"

namespace tovrin {

class MainQueue;
class SerialQueue;

// The playback of one media file for the views that show it. Until playback is first asked
// for it only shows a poster frame, rendered off the main thread from the file; the media
// player is made on the first play and kept for the controller's life. `time` and `playing`
// follow the player's ticks, and the end of the media rewinds to the start.
//
// Main thread only. Renderings and ticks that arrive after the controller is gone are dropped.
class MediaPlayerController final : public PlayerController {
public:
    // Posters larger than this on either side are scaled down to fit it.
    static constexpr int posterMaximumSide = 1600;
    // A picture is stamped with the moment it starts to show: the one shown at a time
    // begins at most a frame (of 30 a second) before it.
    static constexpr double posterTolerance = 1.0 / 30;

    MediaPlayerController(MainQueue& mainQueue, SerialQueue& renderQueue, MediaReader& reader, AudioPlayers& players);
    ~MediaPlayerController() override;
    MediaPlayerController(const MediaPlayerController&) = delete;
    MediaPlayerController& operator=(const MediaPlayerController&) = delete;

    const std::optional<std::filesystem::path>& url() const { return m_url; }
    void setUrl(std::optional<std::filesystem::path> url) {
        if (url != m_url && !m_player) m_length.reset();
        m_url = std::move(url);
    }
    // A teammate's media, played from its address as it streams in; a local file takes
    // precedence. Its poster is read from the stream at the poster time.
    const std::optional<std::string>& stream() const { return m_stream; }
    void setStream(std::optional<std::string> address) { m_stream = std::move(address); }
    // Whether there is anything to play: a file or a stream.
    bool hasMedia() const { return m_url || m_stream; }

    // The poster frame, once rendered; none while it renders and when none could be made.
    const std::optional<MediaReader::Picture>& poster() const { return m_poster; }
    MediaPlayer* player() const { return m_player.get(); }
    // The picture of the video the player shows now; none before its first.
    const std::optional<MediaReader::Picture>& frame() const { return m_frame; }
    // Counts the pictures that arrived, so that a view converts each only once.
    std::uint64_t frameCount() const { return m_frameCount; }

    double time() const override { return m_time; }
    void setTime(double seconds) override;
    bool playing() const override { return m_playing; }
    void setPlaying(bool playing) override;
    bool hasPlayer() const override { return m_player != nullptr; }
    void pausePlayer() override;
    void seekPlayer(double seconds) override;
    // The media's own length once it is known: probed with the poster of a file, or said by
    // the player once it is made or, for a stream that opens later, with its first tick;
    // `changed` follows when it becomes known.
    const std::optional<double>& length() const { return m_length; }
    double posterTime() const override { return m_posterTime; }
    void setPosterTime(double seconds) override { m_posterTime = seconds; }

    void play(std::optional<double> seconds) override;
    void preparePoster() override;

    // The sound of the playback: a level from 0 to 1 (1 at first) and a mute that keeps the
    // level for when it is lifted. Both hold for the player made on the first play as well;
    // `changed` follows each change.
    double volume() const { return m_volume; }
    void setVolume(double level);
    bool muted() const { return m_muted; }
    void setMuted(bool muted);

    // Where the poster of a file of `length` seconds (none when unknown) is taken when it is
    // asked for at `requested`: 0.1 s before the end at the latest, and never before 0.
    static double posterFrameTime(std::optional<double> length, double requested);

private:
    struct Rendering;
    void applyRendering(const Rendering& rendering);
    void onTick(double position);
    void onEnd();
    void applyVolume();

    MainQueue& m_mainQueue;
    SerialQueue& m_renderQueue;
    MediaReader& m_reader;
    AudioPlayers& m_players;

    std::optional<MediaReader::Picture> m_poster;
    std::unique_ptr<MediaPlayer> m_player;
    std::optional<MediaReader::Picture> m_frame;
    std::uint64_t m_frameCount = 0;
    double m_time = 0;
    bool m_playing = false;
    std::optional<std::filesystem::path> m_url;
    std::optional<std::string> m_stream;
    std::optional<double> m_length;
    double m_posterTime = 1.0;
    double m_volume = 1.0;
    bool m_muted = false;
    // Renderings hold it weakly: once it is gone, what they bring back is dropped.
    std::shared_ptr<MediaPlayerController*> m_self;
};

// The width over the height of the box that shows a recording's video, from the size its
// record gives: 1.6 when the record lacks a size, its width is below 1 or its height is 0.
double playerSurfaceAspect(std::optional<int> width, std::optional<int> height);

} // namespace tovrin
