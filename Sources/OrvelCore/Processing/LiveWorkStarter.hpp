#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "OrvelCore/Processing/RecordingProcessor.hpp"
#include "OrvelCore/SettingsFile/RecordingSettings.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"
#include "OrvelCore/Transcription/LiveCallFrames.hpp"
#include "OrvelCore/Transcription/LiveMeeting.hpp"
#include "OrvelCore/Transcription/LiveTranscription.hpp"

namespace tovrin {

class TextRecognizer;

// Starts the live work the post-recording queue planned for a recording being made: the live
// transcription on the chosen engine, started at once, and the live meeting with its call-frame
// reader and, when live notes are on, the notes writer and its schedule. The recording
// controller keeps the live meeting (the `handle`) for the indicator. Main thread.
namespace LiveWorkStarter {

struct Services {
    LiveTranscription::Services transcription;
    LiveMeeting::Services meeting;
    // The live notes writer of a recording (LiveNotesWriter::make over the notes engines).
    std::function<LiveMeeting::Writer(const RecordingInfo& record, const RecordingSettings& settings,
                                      const TeamSettings& team)>
        writer;
    SettingsStore& settings;
    // Reads the names on a call's tiles; without one no frame is read.
    TextRecognizer* recognizer = nullptr;
};

// The tile reader of one call's live frames: a fresh reading state over the recognizer.
LiveCallFrames::TileReader tileReader(TextRecognizer& recognizer);

using Start = decltype(RecordingProcessor::Services::startLive);

// The two live parts of one recording, both running.
struct Started {
    std::shared_ptr<LiveTranscription> transcription;
    std::shared_ptr<LiveMeeting> meeting;
    std::shared_ptr<LiveCallFrames> frames;
};

// Starts the parts the plan asks for; nothing when its engine is not there.
std::optional<Started> startParts(const Services& services, const RecordingInfo& record,
                                  const RecordingProcessor::LivePlan& plan,
                                  std::function<void(RecordingProcessor::Segments)> onSegments);

Start make(Services services);

} // namespace LiveWorkStarter
} // namespace tovrin
