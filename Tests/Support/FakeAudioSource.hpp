#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Platform/AudioSource.hpp"

namespace tovrin {

// The sound server's capture side for tests. Streams deliver what the test feeds them, on the
// test's thread (standing in for the capture thread).
class FakeAudioSource final : public AudioSource {
public:
    struct Opened {
        AudioStreamRequest request;
        bool open = true;
        bool corked = false;
    };

    std::unique_ptr<AudioStream> open(const AudioStreamRequest& request, AudioStreamHandlers handlers) override;

    // The format a stream delivers when its request leaves rate or channels to the device.
    AudioFormat deviceFormat{48000, 2};
    // Thrown by the next opens while set.
    std::exception_ptr openError;

    // Feeds every open, uncorked stream. Samples are interleaved in the stream's format;
    // `uptime` is the capture time of the first frame.
    void deliver(const std::vector<float>& samples, std::chrono::nanoseconds uptime);
    // Feeds only the streams that asked for exactly this device (none: the default input).
    void deliverTo(const std::optional<std::string>& deviceUID, const std::vector<float>& samples,
                   std::chrono::nanoseconds uptime);
    void changeRoute();
    void failStreams();

    std::vector<Opened> opened() const;
    std::size_t openStreamCount() const;

private:
    struct StreamState {
        AudioStreamRequest request;
        AudioFormat format;
        AudioStreamHandlers handlers;
        bool open = true;
        bool corked = false;
        std::mutex calling; // held while a handler runs, so a closed stream is never called
    };
    class Stream;
    template <class Call>
    void callEach(const std::optional<std::optional<std::string>>& deviceUID, Call call);

    std::vector<std::shared_ptr<StreamState>> liveStreams() const;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<StreamState>> m_streams;
};

} // namespace tovrin
