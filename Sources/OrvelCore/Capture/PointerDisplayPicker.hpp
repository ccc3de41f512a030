#pragma once

#include "OrvelCore/Capture/RecordingSourcePicker.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/ScreenSource.hpp"

namespace tovrin {

// The source picker of a program without a picker window: it chooses the display under the
// pointer at once. A windows-only request has nothing it could choose and ends without a
// pick. Main thread only; the handlers run on the main queue after `present` returns.
class PointerDisplayPicker final : public RecordingSourcePicker {
public:
    PointerDisplayPicker(ScreenSource& screens, MainQueue& mainQueue);

    void present(bool windowsOnly, std::function<void(const CaptureFilter&)> pick, std::function<void()> end) override;

private:
    ScreenSource& m_screens;
    MainQueue& m_mainQueue;
};

} // namespace tovrin
