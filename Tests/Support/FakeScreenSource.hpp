#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "OrvelCore/Platform/ScreenSource.hpp"

namespace tovrin {

// Displays and windows the test sets. A grabber hands out a plain grey picture of its
// target's size; removing the window makes its grabber report the window gone.
class FakeScreenSource final : public ScreenSource {
public:
    ShareableContent shareableContent(WindowScope scope) override;
    std::optional<ScreenPoint> pointer() override;
    std::unique_ptr<ScreenGrabber> grabber(const GrabTarget& target) override;

    void setContent(ShareableContent content);
    void setPointer(std::optional<ScreenPoint> point);
    void removeWindow(WindowID id);
    // While set, grabs throw as a broken display connection does.
    std::atomic<bool> connectionBroken = false;
    // Called at every grab, before the picture is made (set it before the recording starts).
    std::function<void()> onGrab;

    std::vector<GrabTarget> grabbed() const;
    std::atomic<int> contentRequests = 0;

private:
    class Grabber;
    std::optional<ScreenRect> frameOf(const GrabTarget& target) const;

    mutable std::mutex m_mutex;
    ShareableContent m_content;
    std::optional<ScreenPoint> m_pointer;
    std::vector<GrabTarget> m_grabbed;
};

} // namespace tovrin
