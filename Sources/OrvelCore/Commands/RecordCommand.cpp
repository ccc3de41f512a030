#include "OrvelCore/Commands/RecordCommand.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <utility>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Processing/RecordingAudio.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"

namespace tovrin::RecordCommand {
namespace {

std::filesystem::path recordingsFolder(const Paths::Environment& environment) {
    return Paths::Layout::folder(Paths::Layout::current(environment), Paths::Layout::Folder::recordings);
}

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

class RecordError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Passes over a recording's audio, counting how long the longest one ran: the audio's length.
class CountedAudio final : public SpeechAudio {
public:
    explicit CountedAudio(std::unique_ptr<SpeechAudio> audio)
        : m_audio(std::move(audio)) {}
    void read(const Buffer& onBuffer) override {
        std::size_t count = 0;
        m_audio->read([&](std::span<const float> buffer) {
            count += buffer.size();
            return onBuffer(buffer);
        });
        m_longest = std::max(m_longest.load(), count);
    }
    std::size_t longestPass() const { return m_longest; }

private:
    std::unique_ptr<SpeechAudio> m_audio;
    std::atomic<std::size_t> m_longest = 0;
};

} // namespace

Choices effectiveChoices(bool microphone, bool systemAudio, bool audioOnly) {
    return {.microphone = microphone || audioOnly, .systemAudio = systemAudio && !audioOnly, .audioOnly = audioOnly};
}

std::string recordReport(const std::filesystem::path& mediaFile, double duration, int width, int height,
                         std::int64_t bytes, std::size_t videoTracks, std::int64_t videoFrames,
                         std::int64_t droppedFrames, std::size_t audioTracks, std::int64_t microphoneBuffers,
                         std::int64_t systemAudioBuffers) {
    return mediaFile.string() + "\nduration " + formatted("%.2f", duration) + " s · " + std::to_string(width) + "×" +
           std::to_string(height) + " · " + std::to_string(bytes / 1024) + " KB\nvideo tracks " +
           std::to_string(videoTracks) + " · frames " + std::to_string(videoFrames) + " (dropped " +
           std::to_string(droppedFrames) + ")\naudio tracks " + std::to_string(audioTracks) + " · mic buffers " +
           std::to_string(microphoneBuffers) + " · system buffers " + std::to_string(systemAudioBuffers);
}

void record(double seconds, bool microphone, bool systemAudio, bool audioOnly, const RecordServices& services,
            std::ostream& out) {
    const Choices choices = effectiveChoices(microphone, systemAudio, audioOnly);
    const RecordingLibrary library{recordingsFolder(services.environment)};
    std::optional<RecordingInfo> info;
    std::optional<Result<std::string>> outcome;
    Capture capture;
    std::filesystem::path mediaFile;
    std::optional<MainQueue::TimerID> stopPoll;

    const auto fail = [&](std::exception_ptr error) { outcome = Result<std::string>::failure(std::move(error)); };
    const auto measure = [&](CaptureSummary summary) {
        outcome = Result<std::string>::capture([&] {
            const auto probe = services.reader.probe(mediaFile);
            const double duration = probe.duration.value_or(0);
            const std::size_t audioTracks = probe.audioChannels.size();
            const std::size_t videoTracks = probe.width > 0 ? 1 : 0;
            std::error_code sizeError;
            const auto size = std::filesystem::file_size(mediaFile, sizeError);
            const std::int64_t bytes = sizeError ? 0 : static_cast<std::int64_t>(size);
            // A file of no length holds nothing a user could play: a failure, not a recording.
            if (!(duration > 0)) throw RecordError("nothing was recorded (the media file has no length)");
            info->duration = duration;
            info->width = summary.width;
            info->height = summary.height;
            info->bytes = bytes;
            info->hasMicrophone = choices.microphone && summary.microphoneBuffers >= 1 && audioTracks >= 1;
            info->hasSystemAudio = summary.systemAudioBuffers > 0;
            library.save(*info);
            return recordReport(mediaFile, duration, summary.width, summary.height, bytes, videoTracks,
                                summary.videoFrames, summary.droppedFrames, audioTracks, summary.microphoneBuffers,
                                summary.systemAudioBuffers);
        });
    };

    // What stopped the capture by itself; told on any thread, looked at by the poll below. Shared,
    // as the recorder may tell it after this run has ended.
    struct Stopped {
        std::mutex lock;
        std::exception_ptr error;
    };
    const auto stopped = std::make_shared<Stopped>();
    const auto stoppedError = [stopped] {
        std::lock_guard lock(stopped->lock);
        return std::exchange(stopped->error, nullptr);
    };

    try {
        info = library.create(std::chrono::system_clock::now(),
                              choices.audioOnly ? RecordingInfo::Kind::audio : RecordingInfo::Kind::screen);
        mediaFile = library.file(info->id, info->videoFile);
        capture = services.makeCapture(choices);
        if (capture.whenStopped) {
            capture.whenStopped([stopped](std::exception_ptr error) {
                std::lock_guard lock(stopped->lock);
                if (!stopped->error) stopped->error = error;
            });
        }
        capture.start(mediaFile, choices, [&](Result<void> started) {
            if (!started.ok()) return fail(started.error());
            // Beyond a billion seconds the wait would overflow the clock; nobody waits that long.
            const double wait = std::min(std::max(seconds, 0.0), 1e9);
            const auto timer = services.mainQueue.after(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(wait)), [&] {
                    if (stopPoll) services.mainQueue.cancel(*stopPoll);
                    capture.finish(measure);
                });
            // Ctrl-C, or a capture that stopped by itself (a full disk): the capture is finished
            // at once rather than at the end of the time given, and the run counts as failed.
            stopPoll = services.mainQueue.every(std::chrono::milliseconds(100), [&, timer] {
                std::exception_ptr error;
                if (services.stop.stop_requested()) {
                    error = std::make_exception_ptr(CancellationError());
                } else if (const auto reason = stoppedError()) {
                    error = std::make_exception_ptr(RecordError("the capture stopped: " + describeError(reason)));
                } else {
                    return;
                }
                services.mainQueue.cancel(timer);
                services.mainQueue.cancel(*stopPoll);
                capture.finish([&, error](CaptureSummary) { fail(error); });
            });
        });
    } catch (...) {
        fail(std::current_exception());
    }
    services.mainQueue.runUntil([&] { return outcome.has_value(); });
    if (stopPoll) services.mainQueue.cancel(*stopPoll);

    if (!outcome->ok()) {
        // A failed capture leaves no folder behind, unless its length was already stored.
        if (info && info->duration == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(library.folder(info->id), ignored);
        }
        Log::info("recording failed: " + describeError(outcome->error()));
        throw SilentExit(1);
    }
    out << outcome->value() << "\n" << std::flush;
}

std::string timingsLine(const std::string& model, double audioSeconds, double loadSeconds, double transcribeSeconds,
                        const std::string& language) {
    const double realTime = audioSeconds / std::max(transcribeSeconds, 0.01);
    return model + " · audio " + formatted("%.1f", audioSeconds) + " s · load " + formatted("%.1f", loadSeconds) +
           " s · transcribe " + formatted("%.1f", transcribeSeconds) + " s (" + formatted("%.0f", realTime) +
           "× real time) · language " + language;
}

std::string defaultTranscribeModel(const Paths::Environment& environment) {
    const auto recommended = ModelRegistry::recommended();
    if (recommended && WhisperTranscriber::isCached(*recommended, environment)) return recommended->id;
    for (const TranscriptionModel& model : ModelRegistry::models())
        if (WhisperTranscriber::isCached(model, environment)) return model.id;
    return recommended ? recommended->id : std::string();
}

void transcribe(const std::string& id, const std::string& modelID, const TranscribeServices& services,
                std::ostream& out) {
    const auto model = ModelRegistry::find(modelID);
    if (!model) {
        Log::info("unknown model " + modelID + "; see tovrin models list");
        throw SilentExit(1);
    }
    const RecordingLibrary library{recordingsFolder(services.environment)};
    std::optional<RecordingInfo> info;
    std::filesystem::path mediaFile;
    try {
        info = library.load(id);
        if (info) mediaFile = library.file(info->id, info->videoFile);
    } catch (const std::exception&) {
        info.reset(); // an id that is not one folder name names no recording
    }
    if (!info) {
        Log::info("no recording " + id + " in " + library.root.string());
        throw SilentExit(1);
    }

    const bool wasDownloaded = WhisperTranscriber::isCached(*model, services.environment);
    auto transcriber = WhisperTranscriber::make({.mainQueue = services.mainQueue,
                                                 .engine = services.engine,
                                                 .hub = services.hub,
                                                 .environment = services.environment},
                                                *model, WhisperTuning::standard());
    std::optional<Result<std::string>> outcome;
    const auto fail = [&](std::exception_ptr error) { outcome = Result<std::string>::failure(std::move(error)); };
    const auto loadStart = services.clock.uptime();
    double loadSeconds = 0;

    transcriber->warmUp({}, [&](Result<void> warmed) {
        if (!warmed.ok()) {
            if (wasDownloaded) return fail(warmed.error());
            // Say plainly that no model is on this computer, not only that the hub failed.
            fail(std::make_exception_ptr(std::runtime_error(
                model->id + " is not on this computer and could not be downloaded (" + describeError(warmed.error()) +
                "); fetch it with `tovrin models download " + model->id + "`")));
            return;
        }
        loadSeconds = secondsOf(services.clock.uptime() - loadStart);
        // The audio is read from the file as the decode goes, so a long recording is never held whole.
        auto audio = std::make_shared<CountedAudio>(RecordingAudio(services.reader).speechAudio(mediaFile));
        const auto transcribeStart = services.clock.uptime();
        transcriber->transcribeRecordingFrom(
            audio, TranscriptionContext{}, {}, [&, audio, transcribeStart](Result<RecordingTranscript> transcript) {
                if (!transcript.ok()) return fail(transcript.error());
                const double transcribeSeconds = secondsOf(services.clock.uptime() - transcribeStart);
                const double audioSeconds = static_cast<double>(audio->longestPass()) / RecordingAudio::sampleRate;
                const auto& value = transcript.value();
                outcome = Result<std::string>::success(timingsLine(model->id, audioSeconds, loadSeconds,
                                                                   transcribeSeconds, value.language.value_or("?")) +
                                                       "\n\n" + value.markdown(info->displayTitle()));
            });
    });
    services.mainQueue.runUntil([&] { return outcome.has_value(); });
    if (!outcome->ok()) {
        Log::info("transcription failed: " + describeError(outcome->error()));
        throw SilentExit(1);
    }
    out << outcome->value() << "\n" << std::flush;
}

} // namespace tovrin::RecordCommand
