#include "OrvelCore/Settings/RecordingSection.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin::RecordingSection {

const std::vector<Group>& groups() {
    static const std::vector<Group> all{
        {"Audio",
         {{"Microphone", "Your voice, for the transcript", &RecordingSettings::microphone},
          {"Computer audio", "Calls and videos the computer plays", &RecordingSettings::systemAudio},
          {"Call audio in meetings", "Teams, Zoom, Meet and other calls always take it",
           &RecordingSettings::meetingAudio},
          {"Offer to record calls", "When a call starts, the pill offers to record it",
           &RecordingSettings::offerToRecordCalls}}},
        {"Speakers", {{"Tell who speaks", "Your mic is you; names come from the call’s tiles", &RecordingSettings::speakers}}},
        {"During the meeting",
         {{"Write notes during the meeting", "Ready seconds after it ends", &RecordingSettings::liveNotes},
          {"Also for audio recordings", "Off: written when they stop", &RecordingSettings::liveNotesAudio}}},
        {"After each recording",
         {{"Open when it stops", "Shows the summary as it’s written", &RecordingSettings::openOnStop},
          {"Transcribe on this device", "The audio never leaves the device", &RecordingSettings::transcribe}}},
    };
    return all;
}

const std::vector<SummaryChoice>& summaryChoices() {
    static const std::vector<SummaryChoice> choices{
        {"included", "Tovrin AI"}, {"claude", "Claude Code"}, {"codex", "Codex"}, {"off", "Off"}};
    return choices;
}

std::string summaryTitle(const std::string& value) {
    for (const auto& choice : summaryChoices())
        if (value == choice.value) return localized(choice.label);
    return localized("Tovrin AI");
}

bool showsEngineGroups(const std::string& value) {
    return value == "claude" || value == "codex";
}

void setSwitch(SettingsStore& store, bool RecordingSettings::* key, bool on) {
    Settings settings = store.current();
    settings.recording.*key = on;
    store.save(settings);
}

void chooseSummary(SettingsStore& store, const std::string& value) {
    if (store.current().recording.summary == value) return;
    Settings settings = store.current();
    settings.recording.summary = value;
    store.save(settings);
}

} // namespace tovrin::RecordingSection
