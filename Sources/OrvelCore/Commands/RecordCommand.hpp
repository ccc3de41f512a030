#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stop_token>
#include <string>

#include "OrvelCore/Foundation/Result.hpp"

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Platform/MediaReader.hpp"
#include "OrvelCore/Platform/SpeechEngine.hpp"
#include "OrvelCore/Transcription/ModelHubClient.hpp"

namespace tovrin {

// The diagnostic commands that record and transcribe without the tray application. Each
// prints its own report and, on failure, its message, then throws SilentExit(1); the command
// table turns that into the exit code.
namespace RecordCommand {

// What `record` captures, from its flags: a microphone-only recording always has the
// microphone and never the system audio.
struct Choices {
    bool microphone = true;
    bool systemAudio = false;
    bool audioOnly = false;
    bool operator==(const Choices&) const = default;
};
Choices effectiveChoices(bool microphone, bool systemAudio, bool audioOnly);

// What a finished capture reports (the recorder's summary).
struct CaptureSummary {
    int width = 0;
    int height = 0;
    std::int64_t videoFrames = 0;
    std::int64_t droppedFrames = 0;
    std::int64_t microphoneBuffers = 0;
    std::int64_t systemAudioBuffers = 0;
};

// The recorder `record` drives: the screen recorder with the default recording settings (30
// frames a second, at most 1920 pixels) and the system's default microphone, or the
// microphone recorder for an audio-only recording.
struct Capture {
    // Starts capturing into `file`; the completion runs on the main queue.
    std::function<void(const std::filesystem::path& file, const Choices& choices, Completion<void> started)> start;
    // Stops, closes the file and gives the summary, on the main queue.
    std::function<void(std::function<void(CaptureSummary)> finished)> finish;
    // Hands over, before `start`, what to call when the capture stops by itself (a full disk,
    // a lost device); that call may come on any thread. None: the capture never says.
    std::function<void(std::function<void(std::exception_ptr error)> stopped)> whenStopped;
};

struct RecordServices {
    MainQueue& mainQueue;
    MediaReader& reader;
    // Makes the recorder for one run.
    std::function<Capture(const Choices& choices)> makeCapture;
    Paths::Environment environment = Paths::processEnvironment;
    std::stop_token stop = {}; // Ctrl-C ends the wait early, as a failure
};

// `tovrin record`: records `seconds` into a new recording folder and prints the media file's
// path and what it holds. A capture that stops by itself ends the run at once, as a failure
// that says why. A failure, also a recording of no measured length, prints
// "recording failed: " and the reason, removes the folder (unless the length was stored) and
// throws SilentExit(1). `seconds` must be finite and 0 or more (the command line checks).
void record(double seconds, bool microphone, bool systemAudio, bool audioOnly, const RecordServices& services,
            std::ostream& out);

// The four lines of the record report.
std::string recordReport(const std::filesystem::path& mediaFile, double duration, int width, int height,
                         std::int64_t bytes, std::size_t videoTracks, std::int64_t videoFrames,
                         std::int64_t droppedFrames, std::size_t audioTracks, std::int64_t microphoneBuffers,
                         std::int64_t systemAudioBuffers);

struct TranscribeServices {
    MainQueue& mainQueue;
    Clock& clock;
    SpeechEngine& engine;
    std::shared_ptr<const ModelHubClient> hub;
    MediaReader& reader;
    Paths::Environment environment = Paths::processEnvironment;
};

// `tovrin recordings transcribe <id> --model <model>`: transcribes the recording's media file
// with a transcriber of its own (downloading the model when it is missing) and prints one line
// of timings, a blank line and the transcript. Writes nothing; the recording is only read.
void transcribe(const std::string& id, const std::string& model, const TranscribeServices& services, std::ostream& out);

// The model `transcribe` uses when none is named: the recommended model when it is on this
// computer, else the first of the catalogue that is, else the recommended one (downloaded
// first), so a command never fetches a large model while a small one is there.
std::string defaultTranscribeModel(const Paths::Environment& environment = Paths::processEnvironment);

// The first line of the transcribe report.
std::string timingsLine(const std::string& model, double audioSeconds, double loadSeconds, double transcribeSeconds,
                        const std::string& language);

} // namespace RecordCommand
} // namespace tovrin
