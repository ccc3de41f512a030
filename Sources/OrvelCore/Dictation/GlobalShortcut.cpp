#include "OrvelCore/Dictation/GlobalShortcut.hpp"

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

GlobalShortcut::GlobalShortcut(std::uint32_t id, std::function<void()> action, std::function<void()> release)
    : m_id(id)
    , m_action(std::move(action))
    , m_release(std::move(release)) {}

GlobalShortcut::~GlobalShortcut() {
    m_grab.reset();
}

std::unique_ptr<GlobalShortcut> GlobalShortcut::registerShortcut(GlobalShortcuts& shortcuts, MainQueue& mainQueue,
                                                                 const KeyCombo& combo, std::uint32_t id,
                                                                 std::function<void()> release,
                                                                 std::function<void()> action) {
    std::unique_ptr<GlobalShortcut> shortcut(new GlobalShortcut(id, std::move(action), std::move(release)));
    GlobalShortcut* self = shortcut.get();
    const std::weak_ptr<void> alive = shortcut->m_alive;
    // The handlers run on the facility's thread: they only hop to the main queue, where the
    // shortcut may already be gone.
    auto onPress = [&mainQueue, self, alive] {
        mainQueue.post([self, alive] {
            if (alive.expired()) return;
            if (self->m_action) self->m_action();
        });
    };
    auto onRelease = [&mainQueue, self, alive] {
        mainQueue.post([self, alive] {
            if (alive.expired()) return;
            if (self->m_release) self->m_release();
        });
    };
    try {
        shortcut->m_grab = shortcuts.grab(combo, std::move(onPress), std::move(onRelease));
    } catch (const GlobalShortcutError& error) {
        Log::warning("recording: a shortcut is unavailable (" + std::to_string(error.status()) + "); use the menu");
        return nullptr;
    }
    return shortcut;
}

} // namespace tovrin
