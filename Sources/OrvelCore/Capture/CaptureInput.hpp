#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Capture/CaptureMode.hpp"
#include "OrvelCore/Platform/AudioSource.hpp"

namespace tovrin {

// One way of opening the dictation microphone (see CaptureMode). `start` and `stop` are
// called on the dictation capture queue; the handlers run on a capture thread, never two at
// once, and never after `stop` returns.
class CaptureInput {
public:
    struct Handlers {
        std::function<void(const AudioBuffer&)> onBuffer; // the device's own format
        std::function<void()> onRouteChanged;             // another device is recorded now, or the device went away
    };

    // How much audio one buffer of a dictation stream holds; also the latency it asks for,
    // which the standby stream holds on the source while nothing records. An echo canceller
    // hands on its audio at the pace its source is asked for: at 20 ms its first buffer came
    // 60-110 ms after the stream opened, at 10 ms 40-55 ms.
    static constexpr std::chrono::milliseconds fragment{10};

    virtual ~CaptureInput() = default;

    // Starts delivering audio of the device (none: the system default). Throws
    // AudioSourceError when the device cannot be opened.
    virtual void start(const std::optional<std::string>& deviceUID, Handlers handlers) = 0;
    virtual void stop() = 0;

    // The input for a mode, over the sound server's capture side.
    static std::unique_ptr<CaptureInput> make(CaptureMode mode, AudioSource& source);
};

} // namespace tovrin
