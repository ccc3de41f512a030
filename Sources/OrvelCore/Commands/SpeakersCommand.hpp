#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/ReplyGate.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Processing/SpeakerIdentification.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"
#include "OrvelCore/Transcription/FrameReading.hpp"

namespace tovrin {

class DiarizationEngineFactory;
class MediaReader;
class SpeechEngine;
class TextRecognizer;

// The hidden developer command `speakers`: transcribes a recording's audio again with its
// speakers and prints the transcript, or (`TilesCommand`) reports what its call's video
// tiles show. Nothing in the recording's folder changes.
namespace SpeakersCommand {

struct TeamSettingsBox {
    TeamSettings value;
};

// The platform parts the commands use; they outlive the command's run.
struct Tools {
    MediaReader& media;
    DiarizationEngineFactory& diarization;
    SpeechEngine& speech;
    TextRecognizer& text;
    // The people of the calendar meeting during which a recording was made (its start and
    // length in seconds), as the pipeline finds them; asked off the main thread, it may wait
    // for the calendar store. None: no calendars.
    std::function<std::vector<std::string>(Date start, double duration)> attendees = {};
};

// What the speaker pass is given for a recording, as the pipeline gives it: the call's meeting
// application, the owner's names and, for a call, the attendees of its calendar meeting
// (`attendees` is asked then). Waits for the calendar store: off the main thread.
SpeakerIdentification::Input speakerInput(const RecordingInfo& info, const std::filesystem::path& media,
                                          RecordingTranscript transcript, const TeamSettings& team,
                                          const Tools& tools);

// The team section of `settingsFile` (the defaults when it is missing or refused). Main thread.
TeamSettingsBox team(const std::filesystem::path& settingsFile);

// The record of `folder` and its media file; throws when recording.json is missing or does
// not decode, or names a media file that is not a file name inside the folder.
std::pair<RecordingInfo, std::filesystem::path> recordAndMedia(const std::filesystem::path& folder);

// The recording transcribed again with "whisper-large-v3-turbo" in `language` (else the
// record's), labelled by the pipeline's speaker pass and rendered as transcript.md. Nothing in
// the folder changes; the model is released before the completion runs on the main queue.
// Work still running on its own threads once the owner of `replies` has gone posts nothing.
void run(MainQueue& queue, ReplyGate::Pass replies, Tools tools, const std::string& recording, const std::optional<std::string>& language,
         TeamSettingsBox team, Completion<std::string> completion);

} // namespace SpeakersCommand

namespace TilesCommand {

// The report: frames read, each person name with how often it was on screen and the only tile
// marked speaking, and the timeline of who the call marked as speaking. `readings` carry the
// tile names in their one chosen form; `people` are the person names among them, in order.
std::string report(const std::vector<FrameReading>& readings, const std::vector<std::string>& people, double seconds,
                   const std::string& callName);

// The report of the recording's call tiles, read from its video one frame per second, on a
// thread that posts nothing once the owner of `replies` has gone.
void run(MainQueue& queue, ReplyGate::Pass replies, SpeakersCommand::Tools tools, const std::string& recording,
         Completion<std::string> completion);

} // namespace TilesCommand
} // namespace tovrin
