#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "OrvelCore/Dictation/Gesture.hpp"
#include "OrvelCore/Dictation/GlobalShortcut.hpp"
#include "OrvelCore/Dictation/HotkeyEvent.hpp"
#include "OrvelCore/Dictation/HotkeyHealth.hpp"
#include "OrvelCore/Dictation/TapRecovery.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/GlobalShortcuts.hpp"
#include "OrvelCore/Platform/KeyEventSource.hpp"
#include "OrvelCore/SettingsFile/DictationTrigger.hpp"

namespace tovrin {

// Watches the dictation trigger in every application and reports its gestures to one
// handler (the dictation controller, through the daemon). Modifier changes come from the
// key watcher and go through the gesture machine; while the trigger is held a 20 ms poll
// catches keys typed during the hold and releases the watcher missed; a key combination
// trigger is a global shortcut. The watcher is kept alive by a 5 s watchdog that re-enables
// it with a back-off, and its health goes to `onHealthChange`.
//
// Main thread only, except the watcher's handlers, which only count and hop to the main
// queue. Events reach the handler synchronously on the main thread, in the order they arise.
class HotkeyMonitor {
public:
    using Event = HotkeyEvent;

    class HotkeyError final : public std::runtime_error {
    public:
        enum class Case { tapCreateFailed };
        explicit HotkeyError(Case errorCase, const std::string& detail);
        Case errorCase() const { return m_case; }

    private:
        Case m_case;
    };

    static constexpr std::chrono::milliseconds tickInterval{20};
    static constexpr std::chrono::seconds watchdogInterval{5};
    static constexpr std::chrono::milliseconds unseenReleaseDelay{300};
    static constexpr std::uint32_t comboShortcutID = 10;

    HotkeyMonitor(MainQueue& mainQueue, Clock& clock, KeyEventSource& keys, GlobalShortcuts& shortcuts,
                  DictationTrigger trigger, bool debug = false);
    ~HotkeyMonitor();
    HotkeyMonitor(const HotkeyMonitor&) = delete;
    HotkeyMonitor& operator=(const HotkeyMonitor&) = delete;

    // Stores the handler, starts the key watcher, registers a combination trigger and starts
    // the watchdog. Throws HotkeyError::tapCreateFailed when the keyboard cannot be watched
    // (the handler stays stored).
    void install(std::function<void(Event)> onEvent);
    // Tears everything down (quit).
    void stop();

    const DictationTrigger& trigger() const { return m_trigger; }
    // A different trigger resets the gesture (reporting `cancelled` for an active one) and
    // registers or drops the combination shortcut.
    void setTrigger(DictationTrigger trigger);

    bool isPaused() const { return m_isPaused; }
    // While paused the trigger is ignored; pausing an active gesture reports `cancelled`.
    void setPaused(bool paused);

    void setAllowsHandsFree(bool allows) { m_gesture.allowsHandsFree = allows; }

    // Ends hands-free dictation from outside (the time limit, the pill's stop control): in
    // the hands-free phase the gesture goes idle and `released` is reported.
    void endHandsFree();

    HotkeyHealth health() const { return m_health; }
    const Gesture& gesture() const { return m_gesture; }
    bool isInstalled() const { return m_installed; }

    std::function<void(bool taken)> onComboTaken;
    std::function<void(HotkeyHealth)> onHealthChange;

private:
    struct ReleaseCheck {
        bool seenDown = false;
        std::optional<Gesture::Time> upSince;
    };

    Gesture::Time uptime() const;
    void report(std::optional<Event> event);
    void handleModifierEvent(const KeyEventSource::ModifierEvent& event, Gesture::Time time);
    void holdCheck(Gesture::Time time, std::uint32_t keyDowns);
    void releaseCheck(Gesture::Time time);
    void tick();
    void updateTicker();
    void registerCombo();
    void stopTimers();

    void tapDisabled(const std::string& reason);
    void reenable(const std::string& reason);
    void scheduleRetry(const std::string& reason, Gesture::Time delay);
    void releaseCatchUp();
    void setHealth(HotkeyHealth health);

    MainQueue& m_mainQueue;
    Clock& m_clock;
    KeyEventSource& m_keys;
    GlobalShortcuts& m_shortcuts;
    DictationTrigger m_trigger;
    bool m_debug;
    std::function<void(Event)> m_onEvent;
    bool m_installed = false;
    Gesture m_gesture;
    TapRecovery m_recovery;
    std::optional<MainQueue::TimerID> m_pendingRetry;
    std::optional<MainQueue::TimerID> m_watchdog;
    std::optional<MainQueue::TimerID> m_ticker;
    std::uint32_t m_keyDownsAtPress = 0;
    std::unique_ptr<GlobalShortcut> m_comboHotKey;
    bool m_isPaused = false;
    ReleaseCheck m_releaseCheck;
    HotkeyHealth m_health = HotkeyHealth::ok;

    // Modifier events the watcher handed over that the main queue has not handled yet, so
    // that polling never overtakes them. The one value touched off the main thread.
    std::mutex m_queuedLock;
    int m_queuedCount = 0;

    std::shared_ptr<void> m_alive = std::make_shared<int>(0);
};

} // namespace tovrin
