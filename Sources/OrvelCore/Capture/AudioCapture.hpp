#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Capture/AudioCaptureError.hpp"
#include "OrvelCore/Capture/AudioSpool.hpp"
#include "OrvelCore/Capture/CaptureBuffer.hpp"
#include "OrvelCore/Capture/CaptureInput.hpp"
#include "OrvelCore/Capture/CaptureMode.hpp"
#include "OrvelCore/Capture/InputDevice.hpp"
#include "OrvelCore/Capture/MicrophoneChoice.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Platform/AudioResampler.hpp"
#include "OrvelCore/Platform/CapturePermissions.hpp"

namespace tovrin {

// The dictation microphone: picks the microphone, opens it the way its mode says, converts
// its audio to 16 kHz mono into the capture buffer and spools every converted sample to a
// new file, so a crash loses nothing.
//
// Threading: `start`, `startEarly`, `finishKeepingPartial`, `followPick` and the fields the
// dictation controller reads are used on the dictation capture queue ("tovrin.dictation.capture")
// only.
// The daemon sets `spoolFolder`, `onTaggedLevel` and `onRouteChanged` once, before the first
// start; the two callbacks run on a capture thread.
class AudioCapture {
public:
    static constexpr int targetSampleRate = 16000;

    struct Services {
        AudioSource& audio;
        InputDevice& inputs;
        CapturePermissions& permissions;
        AudioResamplerFactory& resamplers;
        Clock& clock;
    };

    AudioCapture(CaptureMode mode, Services services);
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    std::optional<std::filesystem::path> spoolFolder;
    std::function<void(int token, float level)> onTaggedLevel; // level: root mean square of a buffer, 0 to 1
    std::function<void()> onRouteChanged;

    // Read by the dictation controller.
    std::optional<std::string> inputUID;             // the uid of the chosen device
    std::optional<MicrophoneChoice::Pick> inputPick; // the pick of the last start
    bool lastWasSilent = false;                      // the last capture had input but no sound at all
    // The spool file of the last finished capture. Its last samples may still be on their way
    // to the disk: the spool's own queue finishes the file after the capture has ended.
    std::optional<std::filesystem::path> lastSpool;
    std::optional<CaptureBuffer::Stats> lastStats;
    AudioDeviceID device = 0; // the input device; 0 is none

    // Picks the microphone (the preferred uid, else the system default, with fallbacks), opens
    // it and starts filling the buffer and a new spool, marked as a password field's when
    // `secureField`. The delay to the first sound counts from `pressedAt` (the key's press, on
    // the monotonic clock), else from now. Does nothing while a capture runs. Throws
    // AudioCaptureError when no microphone can be used.
    void start(int token, bool secureField = false, std::optional<std::chrono::nanoseconds> pressedAt = std::nullopt);

    // Starts as `start` does, but only when no capture runs and microphone access is granted;
    // answers whether it started (errors are dropped). On Linux opening a microphone switches
    // no headset profile and wakes no phone, so every kind of input starts early: the time a
    // suspended device takes to wake up then falls inside the key's hold time.
    bool startEarly(int token, bool secureField = false,
                    std::optional<std::chrono::nanoseconds> pressedAt = std::nullopt);

    // The running capture of `token` is a password field's after all: its spool file says so
    // from now on. Does nothing for another token or when nothing runs.
    void markSecureField(int token);
    // The running capture of `token` is no password field's: its spool loses the mark.
    void unmarkSecureField(int token);

    // Keeps a paused stream on the microphone a start would pick, from now on and across
    // captures (it follows the pick after each capture). A paused stream records nothing and
    // lets the device sleep, but the sound server keeps the microphone's chain at the
    // dictation's latency: a source fed by a sink (a monitor, a remapped or echo-cancelled
    // microphone made from one) otherwise hears nothing for up to the sink's old latency,
    // two seconds when idle, after a stream opens, and the first words are lost. Problems are
    // logged and dropped.
    void standBy();

    // Moves the standby stream to the microphone a start would pick now, as the pick may have
    // moved while a capture ran; does nothing unless `standBy` was asked for. Called once a
    // capture's samples were handed on: it asks the sound server for its devices and may open
    // a stream, which is no part of stopping.
    void followPick();

    struct Captured {
        std::vector<float> samples; // 16 kHz mono
        bool routeChanged = false;  // the input route changed while capturing
    };

    // Stops the capture and hands over everything captured, also after a route change. Safe
    // when nothing was started. It never waits for the spool file to reach the disk.
    Captured finishKeepingPartial();

    bool isRunning() const { return m_running; }
    CaptureMode mode() const { return m_mode; }

private:
    struct Conversion; // the capture thread's converter and spool

    std::optional<MicrophoneChoice::Pick> pickMicrophone(const std::vector<MicrophoneChoice::Mic>& mics) const;

    CaptureMode m_mode;
    Services m_services;
    std::unique_ptr<CaptureInput> m_input;
    CaptureBuffer m_buffer;
    std::unique_ptr<AudioSpool> m_spool;
    // Spools of ended captures whose queue still finishes their file; each goes once it is
    // closed, and the capture's destructor waits for the rest.
    std::vector<std::unique_ptr<AudioSpool>> m_closingSpools;
    std::unique_ptr<Conversion> m_conversion;
    std::atomic<bool> m_routeChanged = false;
    bool m_running = false;
    int m_token = 0; // of the running capture
    bool m_standbyWanted = false;
    std::unique_ptr<AudioStream> m_standby;
    std::optional<std::string> m_standbyFor; // the device the standby stream is on; none: the default
};

} // namespace tovrin
