#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/GlobalShortcuts.hpp"
#include "OrvelCore/Platform/KeyCombo.hpp"

namespace tovrin {

// One system-wide key combination that runs `action` when it is pressed and, optionally,
// `release` when it is let go, both on the main thread. The registration lives as long as
// the object: dropping it gives the combination back. The caller picks `id` (1 and 3 for
// the recording shortcuts, 2 for the recording controller's fixed combination, 10 for the
// dictation key combination); two live shortcuts must not share one.
class GlobalShortcut {
public:
    // None, after the warning "recording: a shortcut is unavailable (<status>); use the
    // menu", when the combination cannot be had. Main thread.
    static std::unique_ptr<GlobalShortcut> registerShortcut(GlobalShortcuts& shortcuts, MainQueue& mainQueue,
                                                            const KeyCombo& combo, std::uint32_t id,
                                                            std::function<void()> release,
                                                            std::function<void()> action);
    ~GlobalShortcut();
    GlobalShortcut(const GlobalShortcut&) = delete;
    GlobalShortcut& operator=(const GlobalShortcut&) = delete;

    std::uint32_t id() const { return m_id; }

private:
    GlobalShortcut(std::uint32_t id, std::function<void()> action, std::function<void()> release);

    std::uint32_t m_id;
    std::function<void()> m_action;
    std::function<void()> m_release;
    std::shared_ptr<void> m_alive = std::make_shared<int>(0);
    std::unique_ptr<GlobalShortcuts::Grab> m_grab; // dropped first, so no handler outlives the object
};

} // namespace tovrin
