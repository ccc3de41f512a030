#include "OrvelCore/Commands/ModelCommands.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>

#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"

namespace tovrin::ModelCommands {
namespace {

// Pads a text with blanks to `width` characters (a longer text stays whole).
std::string padded(const std::string& text, std::size_t width) {
    const std::size_t length = Unicode::characterCount(text);
    return length >= width ? text : text + std::string(width - length, ' ');
}

} // namespace

void list(std::ostream& out) {
    list(out, ModelRegistry::models());
}

void list(std::ostream& out, const std::vector<TranscriptionModel>& catalogue) {
    if (catalogue.empty()) return;
    std::size_t width = 26;
    for (const TranscriptionModel& model : catalogue)
        width = std::max(width, Unicode::characterCount(model.id));
    for (const TranscriptionModel& model : catalogue) {
        char size[32];
        std::snprintf(size, sizeof size, "%5d MB", model.sizeMB);
        std::string languages = "[" + Unicode::joined(model.languages, ",") + "]";
        // Cut to nine characters; the languages are codes, one byte per character.
        languages = padded(languages.substr(0, 9), 9);
        out << (model.recommended ? "★" : " ") << " " << padded(model.id, width) << " " << size << "  " << languages
            << "  " << model.displayName << "\n";
    }
}

void download(const std::string& id, const DownloadServices& services, std::ostream& out) {
    const auto model = ModelRegistry::find(id);
    if (!model) {
        out << "unknown model: " << id << "\n" << std::flush;
        throw SilentExit(1);
    }
    WhisperTranscriber::migrateModels(out, services.environment);
    auto transcriber = WhisperTranscriber::make({.mainQueue = services.mainQueue,
                                                 .engine = services.engine,
                                                 .hub = services.hub,
                                                 .environment = services.environment,
                                                 .stop = services.stop},
                                                *model, WhisperTuning::standard());
    std::optional<Result<void>> outcome;
    transcriber->warmUp({}, [&outcome](Result<void> result) { outcome.emplace(std::move(result)); });
    services.mainQueue.runUntil([&] { return outcome.has_value(); });
    if (!outcome) throw SilentExit(1);
    if (isCancellation(outcome->error())) {
        out << "download stopped; it goes on from where it stopped next time\n" << std::flush;
        throw SilentExit(130);
    }
    outcome->value();
}

} // namespace tovrin::ModelCommands
