#pragma once

#include "OrvelCore/Platform/AudioSource.hpp"
#include "Platform/Linux/PulseConnection.hpp"

namespace tovrin {

// Capture streams on the sound server. Streams that deliver by callback run on the
// connection's event thread; streams that read with the blocking interface have a thread of
// their own and a connection of their own.
class PulseAudioSource final : public AudioSource {
public:
    explicit PulseAudioSource(PulseConnection& connection);

    std::unique_ptr<AudioStream> open(const AudioStreamRequest& request, AudioStreamHandlers handlers) override;

private:
    PulseConnection& m_connection;
};

} // namespace tovrin
