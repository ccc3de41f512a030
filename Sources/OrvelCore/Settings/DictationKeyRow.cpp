#include "OrvelCore/Settings/DictationKeyRow.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin {
namespace DictationKeyRow {

const std::vector<HotkeyKey>& choices() {
    // The default key comes first, so that a fresh install shows a listed key ticked and the
    // way back to it after another choice is one click.
    static const std::vector<HotkeyKey> keys{defaultHotkeyKey, HotkeyKey::fn, HotkeyKey::rightCommand,
                                             HotkeyKey::rightOption, HotkeyKey::leftOption};
    return keys;
}

bool isListedKey(const HotkeySettings& hotkey) {
    if (hotkey.chord || hotkey.combo) return false;
    return std::find(choices().begin(), choices().end(), hotkey.key) != choices().end();
}

std::optional<ShortcutConflict> checkTrigger(const DictationTrigger& trigger, const DictationTrigger& current,
                                             const ShortcutConflict::Own& own,
                                             const ShortcutConflict::Symbolic& symbolic,
                                             const std::function<bool(const KeyCombo&)>& trial) {
    using Kind = ShortcutConflict::Kind;
    if (trigger == current) return std::nullopt;
    const KeyCombo* combo = trigger.combo();
    if (!combo) return std::nullopt;
    if (!KeyCombo::keyName(combo->keyCode)) return ShortcutConflict{Kind::unsupportedKey, {}};
    if (!combo->control && !combo->option && !combo->command && !combo->shift)
        return ShortcutConflict{Kind::needsModifier, {}};
    if (auto clash = ShortcutConflict::clash(*combo, "Dictate", own, symbolic)) return clash;
    if (auto rule = ShortcutConflict::check(*combo, "Dictate", {}, {})) return rule;
    if (trial && !trial(*combo)) return ShortcutConflict{Kind::otherApp, {}};
    return std::nullopt;
}

void saveTrigger(SettingsStore& store, const DictationTrigger& trigger) {
    Settings settings = store.current();
    HotkeySettings& hotkey = settings.hotkey;
    if (const HotkeyKey* key = trigger.key()) {
        hotkey.key = *key;
        hotkey.chord.reset();
        hotkey.combo.reset();
    } else if (const ModifierChord* chord = trigger.chord()) {
        hotkey.chord = *chord;
        hotkey.combo.reset();
    } else if (const KeyCombo* combo = trigger.combo()) {
        hotkey.combo = *combo;
        hotkey.chord.reset();
    }
    store.save(settings);
    Log::info("hotkey: recorded " + trigger.logName());
}

void chooseKey(SettingsStore& store, HotkeyKey key) {
    const HotkeySettings& current = store.current().hotkey;
    if (current.key == key && !current.chord && !current.combo) return;
    Settings settings = store.current();
    settings.hotkey.key = key;
    settings.hotkey.chord.reset();
    settings.hotkey.combo.reset();
    store.save(settings);
}

std::optional<std::string> fnKeyHelp(const HotkeySettings& hotkey, bool listening) {
    if (listening || hotkey.combo) return std::nullopt;
    const bool usesFn = hotkey.chord ? hotkey.chord->fn : hotkey.key == HotkeyKey::fn;
    if (!usesFn) return std::nullopt;
    return localized("Few keyboards report fn to the desktop. If holding it starts nothing, use Right Ctrl.");
}

void useFallbackKey(SettingsStore& store) {
    chooseKey(store, defaultHotkeyKey);
}

std::optional<StatusLine> statusLine(const std::optional<ShortcutConflict>& problem, bool listening,
                                     bool dictateTaken, const HotkeySettings& hotkey, bool justSaved) {
    using Kind = ShortcutConflict::Kind;
    if (problem) {
        std::string text;
        if (problem->kind == Kind::system || problem->kind == Kind::tovrin)
            text = localizedFormat("%@ already uses this. Try another one.", {localized(problem->name)});
        else if (problem->kind == Kind::otherApp)
            text = localized("Another app already uses this. Try another one.");
        else
            text = problem->message();
        return StatusLine{text, StatusLine::Tone::amber};
    }
    if (listening) return std::nullopt;
    if (dictateTaken && hotkey.combo)
        return StatusLine{localized("Another app has this shortcut; pick another"), StatusLine::Tone::red};
    if (justSaved || !isListedKey(hotkey)) {
        return StatusLine{localized(hotkey.handsFree ? "Hold to dictate · press twice for hands-free" : "Hold to dictate"),
                          StatusLine::Tone::secondary};
    }
    return std::nullopt;
}

} // namespace DictationKeyRow

DictationKeyRecorder::DictationKeyRecorder(ShortcutStatus& status)
    : m_status(status) {}

DictationKeyRecorder::~DictationKeyRecorder() {
    if (m_listening) stop();
}

void DictationKeyRecorder::start(ShortcutRecorder::Check check, std::function<void(const DictationTrigger&)> save) {
    if (auto other = m_status.stopListening) other();
    m_machine = ShortcutRecorder(std::move(check));
    m_held.clear();
    m_save = std::move(save);
    m_problem.reset();
    m_caps.clear();
    m_listening = true;
    m_status.setCapturing(true);
    // A combination one of the recording shortcuts caught arrives as its key pressed.
    m_status.heard = [this](const KeyCombo& combo) {
        feed(ShortcutRecorder::KeyDown{combo.keyCode});
        if (m_listening && m_held.empty()) feed(ShortcutRecorder::KeyUp{combo.keyCode});
    };
    m_status.stopListening = [this] {
        if (m_listening) stop();
    };
    changed.emit();
}

void DictationKeyRecorder::stop() {
    m_listening = false;
    m_caps.clear();
    m_problem.reset();
    m_save = nullptr;
    m_status.heard = nullptr;
    m_status.stopListening = nullptr;
    m_status.setCapturing(false);
    changed.emit();
}

void DictationKeyRecorder::modifiersChanged(std::uint32_t keyCode, ModifierFlags::Mask flags) {
    m_held = ShortcutRecorder::heldKeys(m_held, keyCode, flags);
    feed(ShortcutRecorder::ModifiersChanged{m_held});
}

void DictationKeyRecorder::feed(const ShortcutRecorder::Event& event) {
    if (!m_listening) return;
    const auto outcome = m_machine.handle(event);
    m_caps = m_machine.caps();
    m_problem = m_machine.problem();
    using Kind = ShortcutRecorder::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::recorded: {
        const auto save = m_save;
        stop();
        if (save) save(*outcome.trigger);
        return;
    }
    case Kind::cancelled: stop(); return;
    case Kind::refused:
    case Kind::cleared:
    case Kind::nothing: break;
    }
    changed.emit();
}

} // namespace tovrin
