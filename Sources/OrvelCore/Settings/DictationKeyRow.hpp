#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Settings/ShortcutRecorder.hpp"
#include "OrvelCore/SettingsFile/ShortcutConflict.hpp"

namespace tovrin {

class SettingsStore;
class ShortcutStatus;
struct HotkeySettings;

// The rules of the row that chooses what starts dictation: one of the offered keys, or a
// trigger recorded from the keyboard.
namespace DictationKeyRow {

// fn, right Super, right Alt, left Alt: the keys the menu offers.
const std::vector<HotkeyKey>& choices();
// True for a single offered key with neither chord nor combination.
bool isListedKey(const HotkeySettings& hotkey);

// The acceptance test of a recorded gesture, first rule first: the trigger in force, a key
// or a chord pass; a combination needs a key of the table and a modifier, must not clash with
// this program's or the desktop's shortcuts nor break the shortcut rules, and must be
// grabbable (`trial`).
std::optional<ShortcutConflict> checkTrigger(const DictationTrigger& trigger, const DictationTrigger& current,
                                             const ShortcutConflict::Own& own,
                                             const ShortcutConflict::Symbolic& symbolic,
                                             const std::function<bool(const KeyCombo&)>& trial);

// Stores the trigger in the "hotkey" section and logs "hotkey: recorded <name>".
void saveTrigger(SettingsStore& store, const DictationTrigger& trigger);
// A key from the menu: the key alone; choosing the one in force changes nothing.
void chooseKey(SettingsStore& store, HotkeyKey key);

// The line under the row.
struct StatusLine {
    enum class Tone { amber, red, secondary };
    std::string text;
    Tone tone;
    bool operator==(const StatusLine&) const = default;
};
std::optional<StatusLine> statusLine(const std::optional<ShortcutConflict>& problem, bool listening,
                                     bool dictateTaken, const HotkeySettings& hotkey, bool justSaved);

// The help under the row while the trigger leans on fn (the key alone, or a chord with it)
// and nothing is being recorded: few keyboards report fn to the desktop, so a trigger
// that uses it may never fire. None otherwise.
std::optional<std::string> fnKeyHelp(const HotkeySettings& hotkey, bool listening);
// The help's button: the desktop's own dictation key, right Ctrl, alone.
void useFallbackKey(SettingsStore& store);

} // namespace DictationKeyRow

// Records a custom dictation trigger from the program's key events: capture runs from
// `start` until a gesture is accepted, Escape, or `stop`. Main thread only.
class DictationKeyRecorder {
public:
    explicit DictationKeyRecorder(ShortcutStatus& status);
    ~DictationKeyRecorder();

    bool isListening() const { return m_listening; }
    const std::vector<KeyCap>& caps() const { return m_caps; }
    const std::optional<ShortcutConflict>& problem() const { return m_problem; }

    void start(ShortcutRecorder::Check check, std::function<void(const DictationTrigger&)> save);
    void stop();
    void feed(const ShortcutRecorder::Event& event);
    // A modifier-change event: the key that changed and the flags now held.
    void modifiersChanged(std::uint32_t keyCode, ModifierFlags::Mask flags);

    Signal<> changed;

private:
    ShortcutStatus& m_status;
    ShortcutRecorder m_machine;
    std::set<HotkeyKey> m_held;
    std::function<void(const DictationTrigger&)> m_save;
    bool m_listening = false;
    std::vector<KeyCap> m_caps;
    std::optional<ShortcutConflict> m_problem;
};

} // namespace tovrin
