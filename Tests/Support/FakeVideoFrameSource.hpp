#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "OrvelCore/Platform/VideoFrameSource.hpp"

namespace tovrin {

// A video made of pictures a test describes: `picture(time)` gives the frame shown at a time
// (none: that frame cannot be decoded). Records the times asked for.
class FakeVideoFrameSource final : public VideoFrameSource {
public:
    bool hasVideo = true;
    double duration = 60;
    bool failsToOpen = false;
    std::function<std::optional<GreyImage>(double time)> picture = [](double) {
        return GreyImage{4, 4, std::vector<std::uint8_t>(16, 0)};
    };
    // Called before each picture is delivered (a test may request a stop there).
    std::function<void(double time)> beforeEach;

    int opened = 0;
    std::vector<double> requested;

    std::unique_ptr<Asset> open(const std::filesystem::path&) override {
        ++opened;
        if (failsToOpen) throw VideoFrameError("cannot open the video");
        return std::make_unique<FakeAsset>(*this);
    }

private:
    class FakeAsset final : public Asset {
    public:
        explicit FakeAsset(FakeVideoFrameSource& source)
            : m_source(source) {}
        bool hasVideo() const override { return m_source.hasVideo; }
        double duration() const override { return m_source.duration; }
        void images(const std::vector<double>& times, double, int, int,
                    const std::function<bool(std::optional<GreyImage>, double)>& onImage) override {
            for (const double time : times) {
                m_source.requested.push_back(time);
                if (m_source.beforeEach) m_source.beforeEach(time);
                if (!onImage(m_source.picture(time), time)) return;
            }
        }

    private:
        FakeVideoFrameSource& m_source;
    };
};

} // namespace tovrin
