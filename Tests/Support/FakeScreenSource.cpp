#include "Support/FakeScreenSource.hpp"

#include <algorithm>
#include <cstdint>

namespace tovrin {

class FakeScreenSource::Grabber final : public ScreenGrabber {
public:
    Grabber(FakeScreenSource& source, GrabTarget target, ScreenRect region)
        : m_source(source)
        , m_target(target)
        , m_region(region) {}

    ScreenRect region() const override { return m_region; }
    std::optional<ScreenPoint> pointer() const override { return m_pointer; }

    GrabResult grab() override {
        if (m_source.onGrab) m_source.onGrab();
        if (m_source.connectionBroken)
            throw ScreenCaptureError(ScreenCaptureError::Case::grabFailed, "connection lost");
        const auto frame = m_source.frameOf(m_target);
        if (!frame) return {GrabResult::Status::sourceGone, {}};
        m_region = *frame;
        m_pointer = m_source.pointer();
        m_pixels.assign(static_cast<std::size_t>(m_region.width) * m_region.height * 4, 0x80);
        return {GrabResult::Status::frame, {m_pixels.data(), m_region.width, m_region.height, m_region.width * 4}};
    }

private:
    FakeScreenSource& m_source;
    GrabTarget m_target;
    ScreenRect m_region;
    std::optional<ScreenPoint> m_pointer;
    std::vector<std::uint8_t> m_pixels;
};

ShareableContent FakeScreenSource::shareableContent(WindowScope) {
    ++contentRequests;
    std::lock_guard lock(m_mutex);
    return m_content;
}

std::optional<ScreenPoint> FakeScreenSource::pointer() {
    std::lock_guard lock(m_mutex);
    return m_pointer;
}

std::optional<ScreenRect> FakeScreenSource::frameOf(const GrabTarget& target) const {
    std::lock_guard lock(m_mutex);
    if (target.kind == GrabTarget::Kind::display) {
        for (const auto& display : m_content.displays) {
            if (display.id == target.display) return display.frame;
        }
        return std::nullopt;
    }
    for (const auto& window : m_content.windows) {
        if (window.id == target.window) return window.frame;
    }
    return std::nullopt;
}

std::unique_ptr<ScreenGrabber> FakeScreenSource::grabber(const GrabTarget& target) {
    const auto frame = frameOf(target);
    if (!frame) throw ScreenCaptureError(ScreenCaptureError::Case::noSuchTarget, "no such target");
    std::lock_guard lock(m_mutex);
    m_grabbed.push_back(target);
    return std::make_unique<Grabber>(*this, target, *frame);
}

void FakeScreenSource::setContent(ShareableContent content) {
    std::lock_guard lock(m_mutex);
    m_content = std::move(content);
}

void FakeScreenSource::setPointer(std::optional<ScreenPoint> point) {
    std::lock_guard lock(m_mutex);
    m_pointer = point;
}

void FakeScreenSource::removeWindow(WindowID id) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_content.windows, [id](const WindowInfo& window) { return window.id == id; });
}

std::vector<GrabTarget> FakeScreenSource::grabbed() const {
    std::lock_guard lock(m_mutex);
    return m_grabbed;
}

} // namespace tovrin
