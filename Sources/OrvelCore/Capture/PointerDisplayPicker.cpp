#include "OrvelCore/Capture/PointerDisplayPicker.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

PointerDisplayPicker::PointerDisplayPicker(ScreenSource& screens, MainQueue& mainQueue)
    : m_screens(screens)
    , m_mainQueue(mainQueue) {}

void PointerDisplayPicker::present(bool windowsOnly, std::function<void(const CaptureFilter&)> pick,
                                   std::function<void()> end) {
    onPick = std::move(pick);
    onEnd = std::move(end);
    std::optional<DisplayInfo> chosen;
    if (!windowsOnly) {
        try {
            const ShareableContent content = m_screens.shareableContent(WindowScope::onScreenOnly);
            const auto pointer = m_screens.pointer();
            const auto under =
                std::find_if(content.displays.begin(), content.displays.end(), [&](const DisplayInfo& display) {
                    return pointer && display.frame.contains(pointer->x, pointer->y);
                });
            if (under != content.displays.end())
                chosen = *under;
            else if (!content.displays.empty())
                chosen = content.displays.front();
        } catch (const std::exception& error) {
            Log::warning(std::string("recording: cannot look at the displays: ") + error.what());
        }
    }
    m_mainQueue.post([this, chosen] {
        if (!chosen) {
            if (onEnd) onEnd();
            return;
        }
        CaptureFilter filter;
        filter.style = CaptureFilter::Style::display;
        filter.display = chosen;
        filter.picked = true;
        if (onPick) onPick(filter);
    });
}

} // namespace tovrin
