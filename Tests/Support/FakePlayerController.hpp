#pragma once

#include <vector>

#include "OrvelCore/Theme/PlayerController.hpp"

namespace tovrin {

// A player that records what it is asked: plays (with their start), pauses and seeks.
class FakePlayerController final : public PlayerController {
public:
    double currentTime = 0;
    bool isPlaying = false;
    bool madePlayer = false;
    double poster = 0;
    std::vector<std::optional<double>> plays;
    std::vector<double> seeks;
    int pauses = 0;
    int posterPreparations = 0;

    double time() const override { return currentTime; }
    void setTime(double seconds) override {
        currentTime = seconds;
        changed.emit();
    }
    bool playing() const override { return isPlaying; }
    void setPlaying(bool playing) override {
        isPlaying = playing;
        changed.emit();
    }
    bool hasPlayer() const override { return madePlayer; }
    void pausePlayer() override { ++pauses; }
    void seekPlayer(double seconds) override { seeks.push_back(seconds); }
    double posterTime() const override { return poster; }
    void setPosterTime(double seconds) override { poster = seconds; }
    void play(std::optional<double> seconds) override {
        plays.push_back(seconds);
        if (!madePlayer) currentTime = poster;
        madePlayer = true;
        if (seconds) currentTime = *seconds;
        isPlaying = true;
        changed.emit();
    }
    void preparePoster() override { ++posterPreparations; }
};

} // namespace tovrin
