#include "OrvelCore/Settings/NoteTemplateGroup.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin::NoteTemplateGroup {
namespace {

NoteTemplates edits(const RecordingSettings& recording) {
    return NoteTemplates{recording.noteTemplates};
}

} // namespace

std::string description(NoteTemplate::ID id) {
    switch (id) {
    case NoteTemplate::ID::meeting: return localized("Topics discussed, with who said what");
    case NoteTemplate::ID::note: return localized("Your own ideas and to-dos, in your words");
    case NoteTemplate::ID::review: return localized("One topic per screen or flow");
    case NoteTemplate::ID::bug: return localized("What happens, how to reproduce it, what was expected");
    case NoteTemplate::ID::walkthrough: return localized("Each stage with its steps");
    case NoteTemplate::ID::custom: return localized("Your own instructions");
    }
    return {};
}

std::string effectiveInstructions(const RecordingSettings& recording, NoteTemplate::ID id) {
    return edits(recording).templateFor(id).guidance;
}

std::string menuTitle(const RecordingSettings& recording) {
    for (const auto id : allTemplates)
        if (recording.defaultTemplate == rawValue(id)) return NoteTemplate::title(id);
    return localized("Automatic");
}

bool isSelectable(const RecordingSettings& recording, NoteTemplate::ID id) {
    return !trimmed(effectiveInstructions(recording, id)).empty();
}

void chooseDefault(SettingsStore& store, const std::string& value) {
    if (store.current().recording.defaultTemplate == value) return;
    Settings changed = store.current();
    changed.recording.defaultTemplate = value;
    store.save(changed);
}

std::string detail(const RecordingSettings& recording, NoteTemplate::ID id) {
    const auto entry = recording.noteTemplates.find(std::string(rawValue(id)));
    if (entry != recording.noteTemplates.end() && !trimmed(entry->second).empty()) return localized("Edited");
    return description(id);
}

std::string editTitle(const RecordingSettings& recording, NoteTemplate::ID id) {
    if (id == NoteTemplate::ID::custom && !isSelectable(recording, id)) return localized("Write…");
    return localized("Edit…");
}

std::string editName(const RecordingSettings& recording, NoteTemplate::ID id) {
    const bool writes = id == NoteTemplate::ID::custom && !isSelectable(recording, id);
    return localizedFormat(writes ? "Write the %@ template…" : "Edit the %@ template…", {NoteTemplate::title(id)});
}

void save(SettingsStore& store, NoteTemplate::ID id, const std::string& text) {
    const std::string instructions = trimmed(text);
    const std::string key(rawValue(id));
    Settings changed = store.current();
    auto& entries = changed.recording.noteTemplates;
    if (instructions == NoteTemplate::defaultGuidance(id))
        entries.erase(key); // also an empty Custom text, whose built-in instructions are empty
    else
        entries[key] = instructions;
    if (changed.recording.defaultTemplate == key && !isSelectable(changed.recording, id))
        changed.recording.defaultTemplate = "auto";
    store.save(changed);
}

} // namespace tovrin::NoteTemplateGroup
