#pragma once

#include <optional>

#include "OrvelCore/Platform/KeyCombo.hpp"

namespace tovrin {

// The "shortcuts" section of settings.json: the global shortcuts that start and stop a screen
// recording and an audio recording.
struct ShortcutSettings {
    // Ctrl+Alt+Super+R.
    static constexpr KeyCombo defaultRecord{.keyCode = 15, .control = true, .option = true, .command = true};
    // Ctrl+Alt+Super+W, the fixed shortcut of "Record App or Window…"; never stored.
    static constexpr KeyCombo pickShortcut{.keyCode = 13, .control = true, .option = true, .command = true};

    KeyCombo record = defaultRecord;
    std::optional<KeyCombo> recordAudio;

    // Tolerant: a combination that does not decode or that `sanitize` refuses takes the
    // default (or none), and neither shortcut may take the fixed one or, for the audio
    // shortcut, the screen one.
    static ShortcutSettings fromJson(const Json& object);
    // The combination when it could be a global shortcut by the key table, the modifier rules
    // and the fixed table of well-known shortcuts alone; none otherwise.
    static std::optional<KeyCombo> sanitize(const KeyCombo& combo);
    Json toJson() const;
    bool operator==(const ShortcutSettings&) const = default;
};

} // namespace tovrin
