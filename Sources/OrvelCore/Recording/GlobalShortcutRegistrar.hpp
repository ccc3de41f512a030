#pragma once

#include "OrvelCore/Dictation/GlobalShortcut.hpp"
#include "OrvelCore/Recording/ShortcutRegistrar.hpp"

namespace tovrin {

// The recording shortcuts as system-wide grabs through the dictation subsystem's shortcuts.
class GlobalShortcutRegistrar final : public ShortcutRegistrar {
public:
    GlobalShortcutRegistrar(GlobalShortcuts& shortcuts, MainQueue& mainQueue)
        : m_shortcuts(shortcuts)
        , m_mainQueue(mainQueue) {}

    std::unique_ptr<Registration> registerShortcut(const KeyCombo& combo, std::uint32_t id,
                                                   std::function<void()> action) override;

private:
    GlobalShortcuts& m_shortcuts;
    MainQueue& m_mainQueue;
};

} // namespace tovrin
