#pragma once

#include <iosfwd>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Platform/SpeechEngine.hpp"
#include "OrvelCore/Transcription/ModelHubClient.hpp"
#include "OrvelCore/Transcription/TranscriptionModel.hpp"

namespace tovrin {

// The `models` commands: list the catalogue, and download and prepare one model ahead of use.
namespace ModelCommands {

// One line per catalogue entry: the recommended star, the id, the size, the languages and the name.
void list(std::ostream& out);
void list(std::ostream& out, const std::vector<TranscriptionModel>& catalogue);

struct DownloadServices {
    MainQueue& mainQueue;
    SpeechEngine& engine;
    std::shared_ptr<const ModelHubClient> hub;
    Paths::Environment environment = Paths::processEnvironment;
    std::stop_token stop = {}; // Ctrl-C
};

// Moves models from the former download folder, then downloads (when needed), loads and warms
// up the model, turning the main queue until it is ready. Prints "unknown model: <id>" and
// throws SilentExit(1) for an id the catalogue lacks; throws SilentExit(130) when stopped; any
// other failure is thrown as the transcriber's error.
void download(const std::string& id, const DownloadServices& services, std::ostream& out);

} // namespace ModelCommands
} // namespace tovrin
