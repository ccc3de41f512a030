#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Platform/AudioPlayer.hpp"

namespace tovrin {

// Media players that open only the files named in `playable` and remember what they are
// asked. The test moves them: `tick` and `end` call the owner as the player's own clock would.
class FakeMediaPlayers final : public AudioPlayers {
public:
    struct Seek {
        double seconds;
        bool exact;
        bool operator==(const Seek&) const = default;
    };

    struct Player final : MediaPlayer {
        void play() override {
            ++plays;
            currentStatus = PlaybackStatus::playing;
        }
        void pause() override {
            ++pauses;
            currentStatus = PlaybackStatus::paused;
        }
        void seek(double seconds, bool exact) override {
            seeks.push_back({seconds, exact});
            at = seconds;
        }
        double position() const override { return at; }
        std::optional<double> length() const override { return mediaLength; }
        PlaybackStatus status() const override { return currentStatus; }
        void setVolume(double level) override { volume = level; }

        void tick(double seconds) {
            at = seconds;
            onTick(seconds);
        }
        void end() { onEnd(); }

        int plays = 0;
        int pauses = 0;
        std::vector<Seek> seeks;
        double at = 0;
        std::optional<double> mediaLength;
        double volume = 1;
        PlaybackStatus currentStatus = PlaybackStatus::paused;
    };

    std::unique_ptr<AudioPlayer> open(const std::filesystem::path&) override { return nullptr; }
    std::unique_ptr<MediaPlayer> openMedia(const std::filesystem::path& file) override {
        ++opened;
        if (!playable.contains(file)) return nullptr;
        auto player = std::make_unique<Player>();
        player->mediaLength = mediaLength;
        last = player.get();
        return player;
    }

    std::unique_ptr<MediaPlayer> openStream(const std::string& url) override {
        streams.push_back(url);
        if (!streamable.contains(url)) return nullptr;
        auto player = std::make_unique<Player>();
        player->mediaLength = mediaLength;
        last = player.get();
        return player;
    }

    std::set<std::filesystem::path> playable;
    std::set<std::string> streamable;
    std::optional<double> mediaLength; // what the players made from now on say of their media
    std::vector<std::string> streams; // the addresses asked for, in order
    int opened = 0;
    Player* last = nullptr;
};

} // namespace tovrin
