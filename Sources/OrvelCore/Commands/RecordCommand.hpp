#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Platform/Clock.hpp"
#include "OrvelCore/Platform/MainQueue.hpp"
#include "OrvelCore/Platform/MediaReader.hpp"
#include "OrvelCore/Platform/SpeechEngine.hpp"
#include "OrvelCore/Transcription/ModelHubClient.hpp"

namespace tovrin {

// The diagnostic commands that record and transcribe without the tray application. Each
// prints its own report and, on failure, its message, then throws SilentExit(1); the command
// table turns that into the exit code.
namespace RecordCommand {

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

// The first line of the transcribe report.
std::string timingsLine(const std::string& model, double audioSeconds, double loadSeconds, double transcribeSeconds,
                        const std::string& language);

} // namespace RecordCommand
} // namespace tovrin
