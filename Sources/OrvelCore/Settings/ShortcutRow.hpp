#pragma once

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/KeyCombo.hpp"
#include "OrvelCore/Platform/ModifierFlags.hpp"
#include "OrvelCore/Recording/ShortcutStatus.hpp"

namespace tovrin {

class SettingsStore;
class ShortcutStatus;
struct Settings;

// One editable recording shortcut of the General page: it captures the next key
// combination, refuses what the conflict check or a trial grab refuses, and saves the rest
// into the "shortcuts" section. Main thread only.
class ShortcutRow {
public:
    struct Given {
        SettingsStore& store;
        ShortcutStatus& status;
        std::string name;   // in the table of this program's shortcuts: "Record Screen"
        bool optional = false; // may be turned off
        std::function<std::optional<KeyCombo>(const Settings&)> read;
        std::function<void(Settings&, std::optional<KeyCombo>)> write;
        // Grabs the combination for a moment and lets it go; false when another application
        // holds it.
        std::function<bool(const KeyCombo&)> trial;
    };

    explicit ShortcutRow(Given given);
    ~ShortcutRow();
    ShortcutRow(const ShortcutRow&) = delete;
    ShortcutRow& operator=(const ShortcutRow&) = delete;

    std::optional<KeyCombo> combo() const;
    ShortcutStatus& status() const { return m_given.status; }
    bool listening() const { return m_listening; }
    const std::optional<std::string>& problem() const { return m_problem; }

    // The button: "Type a shortcut…", the combination or "Off"; muted while listening or off.
    std::string buttonText() const;
    bool buttonMuted() const;
    std::string tooltip() const;
    bool showsTurnOff() const;
    // The text under the row: the refusal, else the taken notice when `taken`.
    std::optional<std::string> warning(bool taken) const;

    void click();
    void startListening();
    void stopListening();
    void turnOff();
    // A key pressed while listening (the settings key code, its modifier flags).
    void keyDown(std::uint32_t keyCode, ModifierFlags::Mask flags);
    void accept(const KeyCombo& combo);

    Signal<> changed;

private:
    void save(std::optional<KeyCombo> combo);

    Given m_given;
    bool m_listening = false;
    std::optional<std::string> m_problem;
};

} // namespace tovrin
