#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "OrvelCore/Capture/ScreenRecorder.hpp"
#include "Platform/Linux/FFmpegMediaWriter.hpp"
#include "Platform/Linux/LinuxCapturePermissions.hpp"
#include "Platform/Linux/PulseAudioDevices.hpp"
#include "Platform/Linux/PulseAudioSource.hpp"
#include "Platform/Linux/X11ScreenSource.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin::capturetest {

// The sound server's devices, with the system audio of a private sink instead of the
// speakers, so that the test hears only its own sound.
class DevicesWithSystemAudio final : public AudioDevices {
public:
    DevicesWithSystemAudio(AudioDevices& devices, std::optional<std::string> systemAudio)
        : m_devices(devices)
        , m_systemAudio(std::move(systemAudio)) {}
    AudioDeviceSnapshot snapshot() override {
        AudioDeviceSnapshot snapshot = m_devices.snapshot();
        if (m_systemAudio) snapshot.systemAudioUID = m_systemAudio;
        return snapshot;
    }
    Connection observeChanges(std::function<void()> onChange) override {
        return m_devices.observeChanges(std::move(onChange));
    }

private:
    AudioDevices& m_devices;
    std::optional<std::string> m_systemAudio;
};

// The whole Linux capture stack, as the application composes it.
struct LinuxCapture {
    explicit LinuxCapture(std::optional<std::string> systemAudio = std::nullopt)
        : devices(pulseDevices, std::move(systemAudio)) {}

    RecorderServices services() { return {queue, clock, audio, devices, screens, writers, permissions}; }

    void start(ScreenRecorder& recorder, const std::filesystem::path& file, const ScreenRecorder::Options& options) {
        std::optional<Result<void>> result;
        recorder.start(file, options, [&](Result<void> outcome) { result = outcome; });
        queue.runUntil([&] { return result.has_value(); });
        result->value();
    }

    MediaRecorder::Summary finish(MediaRecorder& recorder) {
        std::optional<MediaRecorder::Summary> summary;
        recorder.finish([&](MediaRecorder::Summary value) { summary = value; });
        queue.runUntil([&] { return summary.has_value(); });
        return *summary;
    }

    ManualMainQueue queue;
    SystemClock clock;
    PulseConnection connection;
    PulseAudioDevices pulseDevices{connection};
    DevicesWithSystemAudio devices;
    PulseAudioSource audio{connection};
    X11ScreenSource screens;
    FFmpegMediaWriterFactory writers;
    LinuxCapturePermissions permissions;
};

} // namespace tovrin::capturetest
