#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Capture/AudioRecorder.hpp"
#include "OrvelCore/Capture/MediaRecorder.hpp"
#include "OrvelCore/Capture/ScreenRecorder.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Platform/VideoFrame.hpp"

namespace tovrin {

// Makes and starts the capture engines of recordings: the screen recorder and the audio
// recorder behind `MediaRecorder`. Main thread only.
class Recorders {
public:
    virtual ~Recorders() = default;

    virtual std::unique_ptr<MediaRecorder> makeScreenRecorder() = 0;
    virtual std::unique_ptr<MediaRecorder> makeAudioRecorder() = 0;

    // Starts a recorder made by `makeScreenRecorder`; the completion (on the main queue)
    // tells when capture runs, or the error (ScreenRecorderError::userDeclined for a refusal).
    virtual void startScreen(MediaRecorder& recorder, const std::filesystem::path& file,
                             const ScreenRecorder::Options& options, Completion<void> completion) = 0;

    // Starts a recorder made by `makeAudioRecorder`; returns once capture runs, or throws.
    virtual void startAudio(MediaRecorder& recorder, const std::filesystem::path& file,
                            const std::optional<std::string>& microphoneID) = 0;

    // True for a screen recorder whose source the user chose in the source picker.
    virtual bool picked(const MediaRecorder& recorder) const = 0;

    // Hands each picture of a screen recorder to `onFrame` (on its capture thread).
    virtual void setFrameHandler(MediaRecorder& recorder,
                                 std::function<void(const VideoFrame& frame, double seconds)> onFrame) = 0;
};

// The recorders of the capture subsystem.
class CaptureRecorders final : public Recorders {
public:
    explicit CaptureRecorders(RecorderServices services)
        : m_services(services) {}

    std::unique_ptr<MediaRecorder> makeScreenRecorder() override {
        return std::make_unique<ScreenRecorder>(m_services);
    }
    std::unique_ptr<MediaRecorder> makeAudioRecorder() override { return std::make_unique<AudioRecorder>(m_services); }
    void startScreen(MediaRecorder& recorder, const std::filesystem::path& file, const ScreenRecorder::Options& options,
                     Completion<void> completion) override {
        static_cast<ScreenRecorder&>(recorder).start(file, options, std::move(completion));
    }
    void startAudio(MediaRecorder& recorder, const std::filesystem::path& file,
                    const std::optional<std::string>& microphoneID) override {
        static_cast<AudioRecorder&>(recorder).start(file, microphoneID);
    }
    bool picked(const MediaRecorder& recorder) const override {
        const auto* screen = dynamic_cast<const ScreenRecorder*>(&recorder);
        return screen && screen->picked();
    }
    void setFrameHandler(MediaRecorder& recorder, std::function<void(const VideoFrame&, double)> onFrame) override {
        if (auto* screen = dynamic_cast<ScreenRecorder*>(&recorder)) screen->onFrame = std::move(onFrame);
    }

private:
    RecorderServices m_services;
};

} // namespace tovrin
