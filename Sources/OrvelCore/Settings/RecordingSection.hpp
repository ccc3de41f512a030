#pragma once

#include <string>
#include <vector>

namespace tovrin {

class SettingsStore;
struct RecordingSettings;

// What the Recording page of the settings edits: its groups of switches over the
// "recording" section, and the engine that writes the summary and tasks. Every change saves
// the whole document with the one key changed. Main thread only.
namespace RecordingSection {

struct SwitchRow {
    const char* title;  // English keys
    const char* detail;
    bool RecordingSettings::* key;
};

struct Group {
    const char* title;
    std::vector<SwitchRow> rows;
};

// "Audio", "Speakers", "During the meeting", "After each recording", in order.
const std::vector<Group>& groups();

struct SummaryChoice {
    const char* value; // stored in "summary"
    const char* label;
};
// "Tovrin AI", "Claude Code", "Codex", "Off", in menu order.
const std::vector<SummaryChoice>& summaryChoices();

// The menu's title: the label of the stored value, "Tovrin AI" for an unknown one; localised.
std::string summaryTitle(const std::string& value);
// Whether the command-line engines' groups show (for "claude" and "codex" only).
bool showsEngineGroups(const std::string& value);

void setSwitch(SettingsStore& store, bool RecordingSettings::* key, bool on);
// Choosing the stored value again does nothing.
void chooseSummary(SettingsStore& store, const std::string& value);

} // namespace RecordingSection
} // namespace tovrin
