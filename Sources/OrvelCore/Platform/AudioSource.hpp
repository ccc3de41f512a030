#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "OrvelCore/Platform/AudioBuffer.hpp"

namespace tovrin {

// How a capture stream hands its audio over: from the sound server's event thread as it
// arrives, or from a thread of its own that reads with the blocking interface.
enum class AudioDelivery { callback, blockingRead };

struct AudioStreamRequest {
    std::optional<std::string> deviceUID; // none: the default input, followed when it changes
    AudioFormat format;                   // a sample rate or channel count of 0 takes the device's own
    std::chrono::milliseconds fragment{20};
    AudioDelivery delivery = AudioDelivery::callback;
    bool startCorked = false; // opened paused: nothing is captured until `setCorked(false)`
    std::string streamName = "Tovrin";
};

// Called on the stream's capture thread, never two at once for one stream. `onFailed` is the
// last call of a stream that died (its device went away without a replacement, the server
// quit); `onRouteChanged` reports that the stream now records another device.
struct AudioStreamHandlers {
    std::function<void(const AudioBuffer&)> onBuffer;
    std::function<void()> onRouteChanged;
    std::function<void(std::exception_ptr)> onFailed;
};

// One open capture stream. Destroying it stops the capture; when the destructor returns no
// handler is running and none runs again. Members may be called from any thread, except
// from inside one of the stream's own handlers.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual AudioFormat format() const = 0;    // what `onBuffer` delivers
    virtual std::string deviceUID() const = 0; // the device recorded now
    virtual void setCorked(bool corked) = 0;   // paused streams deliver nothing
};

class AudioSourceError final : public std::runtime_error {
public:
    enum class Case { noDevice, serverUnavailable, openFailed };
    AudioSourceError(Case errorCase, const std::string& detail)
        : std::runtime_error(detail)
        , m_case(errorCase) {}
    Case errorCase() const { return m_case; }

private:
    Case m_case;
};

// The sound server's capture side (microphones and the monitor of the speakers). `open` may
// be called from any thread; it blocks until the stream records or throws AudioSourceError.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual std::unique_ptr<AudioStream> open(const AudioStreamRequest& request, AudioStreamHandlers handlers) = 0;
};

} // namespace tovrin
