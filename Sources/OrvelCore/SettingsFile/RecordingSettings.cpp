#include "OrvelCore/SettingsFile/RecordingSettings.hpp"

#include <algorithm>

namespace tovrin {

RecordingSettings RecordingSettings::fromJson(const Json& object) {
    RecordingSettings settings;
    json::read(object, "microphone", settings.microphone);
    json::read(object, "microphoneID", settings.microphoneID);
    json::read(object, "microphoneMigration", settings.microphoneMigration);
    json::read(object, "systemAudio", settings.systemAudio);
    json::read(object, "meetingAudio", settings.meetingAudio);
    json::read(object, "offerToRecordCalls", settings.offerToRecordCalls);
    json::read(object, "calendarMeetingReminders", settings.calendarMeetingReminders);
    json::read(object, "linksStartWithoutAsking", settings.linksStartWithoutAsking);
    json::read(object, "framesPerSecond", settings.framesPerSecond);
    json::read(object, "maxDimension", settings.maxDimension);
    json::read(object, "openOnStop", settings.openOnStop);
    json::read(object, "transcribe", settings.transcribe);
    json::read(object, "transcriptionModel", settings.transcriptionModel);
    json::read(object, "liveTranscription", settings.liveTranscription);
    json::read(object, "speakers", settings.speakers);
    json::read(object, "summary", settings.summary);
    json::read(object, "claudeModel", settings.claudeModel);
    json::read(object, "codexModel", settings.codexModel);
    json::read(object, "codexEffort", settings.codexEffort);
    json::read(object, "liveNotes", settings.liveNotes);
    json::read(object, "liveNotesAudio", settings.liveNotesAudio);
    json::read(object, "liveNotesMinutes", settings.liveNotesMinutes);
    // No interval, or a negative one, would start a notes pass at every check.
    settings.liveNotesMinutes = std::max(settings.liveNotesMinutes, 1);
    json::read(object, "noteTemplates", settings.noteTemplates);
    json::read(object, "defaultTemplate", settings.defaultTemplate);
    return settings;
}

Json RecordingSettings::toJson() const {
    Json object = {
        {"microphone", microphone},
        {"microphoneMigration", microphoneMigration},
        {"systemAudio", systemAudio},
        {"meetingAudio", meetingAudio},
        {"offerToRecordCalls", offerToRecordCalls},
        {"calendarMeetingReminders", calendarMeetingReminders},
        {"linksStartWithoutAsking", linksStartWithoutAsking},
        {"framesPerSecond", framesPerSecond},
        {"maxDimension", maxDimension},
        {"openOnStop", openOnStop},
        {"transcribe", transcribe},
        {"transcriptionModel", transcriptionModel},
        {"liveTranscription", liveTranscription},
        {"speakers", speakers},
        {"summary", summary},
        {"claudeModel", claudeModel},
        {"codexModel", codexModel},
        {"codexEffort", codexEffort},
        {"liveNotes", liveNotes},
        {"liveNotesAudio", liveNotesAudio},
        {"liveNotesMinutes", liveNotesMinutes},
        {"noteTemplates", noteTemplates},
        {"defaultTemplate", defaultTemplate},
    };
    if (microphoneID) object["microphoneID"] = *microphoneID;
    return object;
}

} // namespace tovrin
