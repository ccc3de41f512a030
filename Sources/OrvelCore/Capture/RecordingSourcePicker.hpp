#pragma once

#include <functional>

#include "OrvelCore/Capture/CaptureFilter.hpp"

namespace tovrin {

// The picker in which the user chooses what to record. Main thread only. `present` keeps
// both handlers in `onPick` and `onEnd`: `onPick` receives the chosen filter (marked picked),
// `onEnd` runs when the picker closes without a choice.
class RecordingSourcePicker {
public:
    virtual ~RecordingSourcePicker() = default;

    std::function<void(const CaptureFilter&)> onPick;
    std::function<void()> onEnd;

    // In windows-only mode only single windows can be chosen.
    virtual void present(bool windowsOnly, std::function<void(const CaptureFilter&)> pick,
                         std::function<void()> end) = 0;
};

} // namespace tovrin
