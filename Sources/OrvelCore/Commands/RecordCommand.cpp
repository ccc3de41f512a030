#include "OrvelCore/Commands/RecordCommand.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>

#include "OrvelCore/Commands/SilentExit.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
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

} // namespace

std::string timingsLine(const std::string& model, double audioSeconds, double loadSeconds, double transcribeSeconds,
                        const std::string& language) {
    const double realTime = audioSeconds / std::max(transcribeSeconds, 0.01);
    return model + " · audio " + formatted("%.1f", audioSeconds) + " s · load " + formatted("%.1f", loadSeconds) +
           " s · transcribe " + formatted("%.1f", transcribeSeconds) + " s (" + formatted("%.0f", realTime) +
           "× real time) · language " + language;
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
    SerialQueue reading("tovrin.transcribe.read");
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
        reading.post([&] {
            auto samples =
                Result<std::vector<float>>::capture([&] { return RecordingAudio(services.reader).samples(mediaFile); });
            services.mainQueue.post([&, samples = std::move(samples)]() mutable {
                if (!samples.ok()) return fail(samples.error());
                const double audioSeconds = static_cast<double>(samples.value().size()) / RecordingAudio::sampleRate;
                const auto transcribeStart = services.clock.uptime();
                transcriber->transcribeRecording(
                    std::move(samples.value()), TranscriptionContext{}, {},
                    [&, audioSeconds, transcribeStart](Result<RecordingTranscript> transcript) {
                        if (!transcript.ok()) return fail(transcript.error());
                        const double transcribeSeconds = secondsOf(services.clock.uptime() - transcribeStart);
                        const auto& value = transcript.value();
                        outcome =
                            Result<std::string>::success(timingsLine(model->id, audioSeconds, loadSeconds,
                                                                     transcribeSeconds, value.language.value_or("?")) +
                                                         "\n\n" + value.markdown(info->displayTitle()));
                    });
            });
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
