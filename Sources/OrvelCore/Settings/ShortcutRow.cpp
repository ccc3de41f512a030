#include "OrvelCore/Settings/ShortcutRow.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/SettingsFile/ShortcutConflict.hpp"

namespace tovrin {
namespace {

constexpr std::uint32_t escapeKey = 53;
constexpr std::uint32_t deleteKey = 51;
constexpr std::uint32_t forwardDeleteKey = 117;

} // namespace

ShortcutRow::ShortcutRow(Given given)
    : m_given(std::move(given)) {}

ShortcutRow::~ShortcutRow() {
    // Leave nothing in the shared status that points here.
    if (m_listening) stopListening();
}

std::optional<KeyCombo> ShortcutRow::combo() const {
    return m_given.read(m_given.store.current());
}

std::string ShortcutRow::buttonText() const {
    if (m_listening) return localized("Type a shortcut…");
    const auto current = combo();
    return current ? current->display() : localized("Off");
}

bool ShortcutRow::buttonMuted() const {
    return m_listening || !combo();
}

std::string ShortcutRow::tooltip() const {
    return localized(m_listening ? "Esc to cancel" : "Click, then press the new shortcut");
}

bool ShortcutRow::showsTurnOff() const {
    return combo() && m_given.optional && !m_listening;
}

std::optional<std::string> ShortcutRow::warning(bool taken) const {
    if (m_problem) return m_problem;
    if (taken) return localized("Another app has this shortcut; pick another");
    return std::nullopt;
}

void ShortcutRow::click() {
    if (m_listening)
        stopListening();
    else
        startListening();
}

void ShortcutRow::startListening() {
    ShortcutStatus& status = m_given.status;
    if (auto other = status.stopListening) other();
    m_problem.reset();
    m_listening = true;
    status.setCapturing(true);
    status.heard = [this](const KeyCombo& heard) { accept(heard); };
    status.stopListening = [this] { stopListening(); };
    changed.emit();
}

void ShortcutRow::stopListening() {
    m_listening = false;
    ShortcutStatus& status = m_given.status;
    status.heard = nullptr;
    status.stopListening = nullptr;
    status.setCapturing(false);
    changed.emit();
}

void ShortcutRow::turnOff() {
    m_problem.reset();
    save(std::nullopt);
    changed.emit();
}

void ShortcutRow::keyDown(std::uint32_t keyCode, ModifierFlags::Mask flags) {
    if (!m_listening) return;
    if (keyCode == escapeKey) return stopListening();
    if ((keyCode == deleteKey || keyCode == forwardDeleteKey) && m_given.optional) {
        save(std::nullopt);
        return stopListening();
    }
    accept(KeyCombo{.keyCode = keyCode,
                    .control = (flags & ModifierFlags::control) != 0,
                    .option = (flags & ModifierFlags::alternate) != 0,
                    .command = (flags & ModifierFlags::command) != 0,
                    .shift = (flags & ModifierFlags::shift) != 0});
}

void ShortcutRow::accept(const KeyCombo& candidate) {
    if (candidate == combo()) return stopListening();
    const Settings& settings = m_given.store.current();
    auto own = ShortcutConflict::ownShortcuts(settings.shortcuts.record, settings.shortcuts.recordAudio);
    if (settings.hotkey.combo) own.emplace("Dictate", *settings.hotkey.combo);
    if (const auto conflict =
            ShortcutConflict::check(candidate, m_given.name, own, ShortcutConflict::symbolicHotKeys())) {
        m_problem = conflict->message();
        return stopListening();
    }
    if (m_given.trial && !m_given.trial(candidate)) {
        m_problem = localized("Another app has this shortcut; pick another");
        return stopListening();
    }
    m_problem.reset();
    save(candidate);
    stopListening();
}

void ShortcutRow::save(std::optional<KeyCombo> value) {
    Settings settings = m_given.store.current();
    m_given.write(settings, value);
    m_given.store.save(settings);
}

} // namespace tovrin
