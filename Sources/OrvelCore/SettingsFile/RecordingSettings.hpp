#pragma once

#include <map>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

// The "recording" section of settings.json.
struct RecordingSettings {
    bool microphone = true;
    std::optional<std::string> microphoneID; // none: the system default microphone
    int microphoneMigration = 0;             // below 1: the microphone choice is still to be migrated
    bool systemAudio = true;
    bool meetingAudio = true;
    bool offerToRecordCalls = true;
    bool calendarMeetingReminders = true;
    bool linksStartWithoutAsking = false;
    int framesPerSecond = 30;
    int maxDimension = 1920;
    bool openOnStop = true;
    bool transcribe = true;
    std::string transcriptionModel;         // "same" or empty: the dictation model
    std::string liveTranscription = "auto"; // "off", "whisper", "apple" or "auto"
    bool speakers = true;
    std::string summary = "included"; // "included", "claude", "codex" or "off"
    std::string claudeModel = "sonnet";
    std::string codexModel;
    std::string codexEffort = "medium";
    bool liveNotes = true;
    bool liveNotesAudio = false;
    int liveNotesMinutes = 5;
    std::map<std::string, std::string> noteTemplates; // note-template raw value → the user's guidance
    std::string defaultTemplate = "auto";

    static RecordingSettings fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const RecordingSettings&) const = default;
};

} // namespace tovrin
