#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Notes/SummaryEngine.hpp"
#include "OrvelCore/Notes/VideoVisualContext.hpp"
#include "OrvelCore/SettingsFile/RecordingSettings.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"

namespace tovrin {

// The hidden developer command `notes`: writes notes for an existing transcript.md with the
// pipeline's own prompt and the final pass, or prints only the prompt, or only the visual
// evidence of the recording's video. Nothing is written to disk.
namespace NotesCommand {

// The settings the notes steps need, read once on the main thread.
struct RecordingSettingsBox {
    RecordingSettings value;
    std::string header; // the "RECORDED BY" line for the team member, or empty
    TeamSettings team;
};

struct Options {
    std::string transcript; // the path of a transcript.md
    std::optional<std::string> template_;
    std::optional<std::string> engine;
    std::optional<std::int64_t> partMinutes; // accepted, without effect
    bool visualContext = true;
    bool visualContextOnly = false;
    bool promptOnly = false;
    std::optional<std::string> draftNotes; // accepted, without effect
};

// What the command uses of the program.
struct Context {
    const SummaryEngine::Services& engines;
    VideoVisualContext::Readers readers;
    VisualContextReadings& readings; // the program's, which goes before its queue
    ReplyGate::Pass replies;         // from a gate the program closes before its queue goes
};

// The settings of `settingsFile` (the defaults when it is missing or refused, with a warning
// for a refused one). Main thread only.
RecordingSettingsBox settings(const std::filesystem::path& settingsFile);

// The text to print: the notes, the prompt or the visual evidence. Fails with the reading
// error of the transcript, or when no engine wrote notes. On the main thread; `completion`
// runs on the main queue.
void run(const Context& context, Options options, RecordingSettingsBox settings, std::stop_token stop,
         Completion<std::string> completion);

// The engines a notes run tries, in order: the settings' choice, or the one `engine` names.
std::vector<SummaryEngine> engines(const RecordingSettings& settings, const std::optional<std::string>& engine);

// Whether a run of these options may reach the hosted engine (and so needs the account's
// session); a prompt or the visual evidence alone reaches no engine.
bool mayUseHostedEngine(const RecordingSettings& settings, const Options& options);

// Helpers the live-notes bench and the speakers command share.
// The record of the transcript's folder; none when it is missing or does not decode.
std::optional<RecordingInfo> record(const std::filesystem::path& folder);
// The media file of the record inside `folder`; throws for a name that is not a single file
// name there.
std::filesystem::path mediaFile(const std::filesystem::path& folder, const RecordingInfo& info);

} // namespace NotesCommand
} // namespace tovrin
