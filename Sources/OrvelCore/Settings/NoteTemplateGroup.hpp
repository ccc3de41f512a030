#pragma once

#include <array>
#include <string>

#include "OrvelCore/Notes/NoteTemplate.hpp"

namespace tovrin {

class SettingsStore;
struct RecordingSettings;

// The "Note templates" group of the Recording page: which template new notes follow, and the
// user's own instructions for each of the six fixed templates. Every change saves the whole
// document. Main thread only.
namespace NoteTemplateGroup {

inline constexpr std::array allTemplates{NoteTemplate::ID::meeting, NoteTemplate::ID::note,
                                         NoteTemplate::ID::review,  NoteTemplate::ID::bug,
                                         NoteTemplate::ID::walkthrough, NoteTemplate::ID::custom};

// What the template is for (localised).
std::string description(NoteTemplate::ID id);
// The instructions in force: the trimmed edit when it is not blank, else the built-in ones.
std::string effectiveInstructions(const RecordingSettings& recording, NoteTemplate::ID id);

// The menu's title: the default template's title, or "Automatic".
std::string menuTitle(const RecordingSettings& recording);
// A template without instructions (only Custom can be one) cannot be the default.
bool isSelectable(const RecordingSettings& recording, NoteTemplate::ID id);
// Stores "auto" or a template's raw value; the stored value again changes nothing.
void chooseDefault(SettingsStore& store, const std::string& value);

// "Edited" when the user's instructions are not blank, else the description.
std::string detail(const RecordingSettings& recording, NoteTemplate::ID id);
// "Write…" for a Custom template without instructions, else "Edit…".
std::string editTitle(const RecordingSettings& recording, NoteTemplate::ID id);
// What a screen reader hears for that button, which shows the verb alone: the verb with the
// template it opens, "Edit the Meeting template…".
std::string editName(const RecordingSettings& recording, NoteTemplate::ID id);

// Stores the editor's text (trimmed first): the built-in text, or an empty Custom one, drops
// the entry. A default template left without instructions falls back to "auto".
void save(SettingsStore& store, NoteTemplate::ID id, const std::string& text);

} // namespace NoteTemplateGroup
} // namespace tovrin
