#include "OrvelUI/App/LinuxCaptureStack.hpp"

#include "Platform/Linux/FFmpegAudioResampler.hpp"
#include "Platform/Linux/FFmpegMediaWriter.hpp"
#include "Platform/Linux/LinuxCapturePermissions.hpp"
#include "Platform/Linux/PulseAudioDevices.hpp"
#include "Platform/Linux/PulseAudioSource.hpp"
#include "Platform/Linux/PulseConnection.hpp"
#include "Platform/Linux/PulseMicrophoneUsers.hpp"
#include "Platform/Linux/X11ScreenSource.hpp"

namespace tovrin {

struct LinuxCaptureStack::Parts {
    PulseConnection connection;
    PulseAudioDevices devices{connection};
    PulseAudioSource audio{connection};
    X11ScreenSource screens;
    FFmpegMediaWriterFactory writers;
    LinuxCapturePermissions permissions;
    FFmpegAudioResamplerFactory resamplers;
    std::unique_ptr<PulseMicrophoneUsers> microphoneUsers;
};

LinuxCaptureStack::LinuxCaptureStack()
    : m_parts(std::make_unique<Parts>()) {}

LinuxCaptureStack::~LinuxCaptureStack() = default;

RecorderServices LinuxCaptureStack::services(MainQueue& mainQueue, Clock& clock) {
    return {mainQueue,           clock, m_parts->audio, m_parts->devices, m_parts->screens, m_parts->writers,
            m_parts->permissions};
}

AudioSource& LinuxCaptureStack::audio() {
    return m_parts->audio;
}

AudioDevices& LinuxCaptureStack::devices() {
    return m_parts->devices;
}

ScreenSource& LinuxCaptureStack::screens() {
    return m_parts->screens;
}

CapturePermissions& LinuxCaptureStack::permissions() {
    return m_parts->permissions;
}

AudioResamplerFactory& LinuxCaptureStack::resamplers() {
    return m_parts->resamplers;
}

MicrophoneUsers& LinuxCaptureStack::microphoneUsers(MainQueue& mainQueue) {
    if (!m_parts->microphoneUsers)
        m_parts->microphoneUsers = std::make_unique<PulseMicrophoneUsers>(m_parts->connection, mainQueue);
    return *m_parts->microphoneUsers;
}

MediaWriterFactory& LinuxCaptureStack::writers() {
    return m_parts->writers;
}

} // namespace tovrin
