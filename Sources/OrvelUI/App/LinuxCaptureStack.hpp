#pragma once

#include <memory>

#include "OrvelCore/Capture/RecorderServices.hpp"
#include "OrvelCore/Platform/AudioResampler.hpp"
#include "OrvelCore/Platform/MicrophoneUsers.hpp"

namespace tovrin {

// The capture facilities of this desktop, made once by a composition root: the PulseAudio
// connection with its devices and sound source, the X11 screen, the FFmpeg media writers and
// the permissions (on Linux always granted). Main thread; lives as long as the recorders that
// use it.
class LinuxCaptureStack {
public:
    LinuxCaptureStack();
    ~LinuxCaptureStack();
    LinuxCaptureStack(const LinuxCaptureStack&) = delete;
    LinuxCaptureStack& operator=(const LinuxCaptureStack&) = delete;

    RecorderServices services(MainQueue& mainQueue, Clock& clock);
    AudioSource& audio();
    AudioDevices& devices();
    CapturePermissions& permissions();
    ScreenSource& screens();
    AudioResamplerFactory& resamplers();
    // The applications recording on the sound server; made on first use, on the same
    // connection, telling its changes on `mainQueue`.
    MicrophoneUsers& microphoneUsers(MainQueue& mainQueue);
    MediaWriterFactory& writers();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace tovrin
