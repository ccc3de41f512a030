#include "OrvelCore/Dictation/HotkeyMonitor.hpp"

#include <cstdio>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

HotkeyMonitor::HotkeyError::HotkeyError(Case errorCase, const std::string& detail)
    : std::runtime_error(detail.empty() ? "hotkey tap could not be created"
                                        : "hotkey tap could not be created: " + detail)
    , m_case(errorCase) {}

HotkeyMonitor::HotkeyMonitor(MainQueue& mainQueue, Clock& clock, KeyEventSource& keys, GlobalShortcuts& shortcuts,
                             DictationTrigger trigger, bool debug)
    : m_mainQueue(mainQueue)
    , m_clock(clock)
    , m_keys(keys)
    , m_shortcuts(shortcuts)
    , m_trigger(std::move(trigger))
    , m_debug(debug) {}

HotkeyMonitor::~HotkeyMonitor() {
    stop();
    m_alive.reset();
}

Gesture::Time HotkeyMonitor::uptime() const {
    return std::chrono::duration_cast<Gesture::Time>(m_clock.uptime());
}

void HotkeyMonitor::report(std::optional<Event> event) {
    if (event && m_onEvent) m_onEvent(*event);
}

void HotkeyMonitor::install(std::function<void(Event)> onEvent) {
    m_onEvent = std::move(onEvent);
    const std::weak_ptr<void> alive = m_alive;
    KeyEventSource::Handlers handlers;
    // The watcher's thread: count the event, stamp it and hop; nothing else happens here.
    handlers.onModifierEvent = [this, alive](const KeyEventSource::ModifierEvent& event) {
        const Gesture::Time time = uptime();
        {
            std::lock_guard lock(m_queuedLock);
            m_queuedCount += 1;
        }
        m_mainQueue.post([this, alive, event, time] {
            if (alive.expired()) return;
            handleModifierEvent(event, time);
        });
    };
    handlers.onDisabled = [this, alive](const std::string& reason) {
        m_mainQueue.post([this, alive, reason] {
            if (alive.expired()) return;
            tapDisabled(reason);
        });
    };
    try {
        m_keys.start(std::move(handlers));
    } catch (const KeyEventSourceError& error) {
        throw HotkeyError(HotkeyError::Case::tapCreateFailed, error.what());
    }
    m_installed = true;
    registerCombo();
    if (!m_watchdog) {
        m_watchdog = m_mainQueue.every(watchdogInterval, [this, alive] {
            if (alive.expired()) return;
            if (m_installed && !m_pendingRetry && !m_keys.isEnabled()) tapDisabled("watchdog");
        });
    }
}

void HotkeyMonitor::stopTimers() {
    if (m_ticker) m_mainQueue.cancel(*m_ticker);
    if (m_watchdog) m_mainQueue.cancel(*m_watchdog);
    if (m_pendingRetry) m_mainQueue.cancel(*m_pendingRetry);
    m_ticker.reset();
    m_watchdog.reset();
    m_pendingRetry.reset();
}

void HotkeyMonitor::stop() {
    m_comboHotKey.reset();
    stopTimers();
    if (m_installed) m_keys.stop();
    m_installed = false;
    m_onEvent = nullptr;
}

void HotkeyMonitor::handleModifierEvent(const KeyEventSource::ModifierEvent& event, Gesture::Time time) {
    {
        std::lock_guard lock(m_queuedLock);
        if (m_queuedCount > 0) m_queuedCount -= 1;
    }
    if (m_isPaused) return;
    if (m_debug) {
        char flags[32];
        std::snprintf(flags, sizeof flags, "%llx", static_cast<unsigned long long>(event.flags));
        Log::info("  [debug] modifier keycode=" + std::to_string(event.keyCode) + " flags=" + flags);
    }
    const auto input = Gesture::classify(event.keyCode, event.flags, m_trigger, m_gesture.isHeld());
    if (!input) return;
    holdCheck(time, event.keyDowns);
    report(m_gesture.handle(*input, time));
    const bool wentDown = *input == Gesture::Input::down || *input == Gesture::Input::downWithOthers;
    if (wentDown && m_gesture.isArmedOrRecording()) {
        m_keyDownsAtPress = event.keyDowns;
        m_releaseCheck = {};
    }
    updateTicker();
}

void HotkeyMonitor::holdCheck(Gesture::Time time, std::uint32_t keyDowns) {
    if (!m_gesture.isArmedOrRecording()) return;
    // A key typed since the press began makes it a shortcut, not a dictation.
    if (!m_trigger.combo() && keyDowns != m_keyDownsAtPress) {
        m_gesture.phase = Gesture::Ignoring{};
        report(Event::cancelled);
        return;
    }
    report(m_gesture.handle(Gesture::Input::tick, time));
}

void HotkeyMonitor::releaseCheck(Gesture::Time time) {
    if (!m_gesture.isArmedOrRecording()) {
        m_releaseCheck = {};
        return;
    }
    const ModifierFlags::Mask mask = m_trigger.modifierMask();
    const bool held = (m_keys.currentFlags() & mask) == mask;
    if (held) {
        m_releaseCheck.seenDown = true;
        m_releaseCheck.upSince.reset();
        return;
    }
    if (!m_releaseCheck.seenDown) return;
    if (!m_releaseCheck.upSince) {
        m_releaseCheck.upSince = time;
        return;
    }
    if (time - *m_releaseCheck.upSince < unseenReleaseDelay) return;
    m_releaseCheck = {};
    Log::warning("hotkey: released unseen; ending the hold");
    holdCheck(time, m_keys.keyDownCount());
    report(m_gesture.handle(Gesture::Input::up, time));
    updateTicker();
}

void HotkeyMonitor::tick() {
    {
        std::lock_guard lock(m_queuedLock);
        if (m_queuedCount > 0) return; // modifier events are waiting; let them go first
    }
    const Gesture::Time time = uptime();
    holdCheck(time, m_keys.keyDownCount());
    releaseCheck(time);
    updateTicker();
}

void HotkeyMonitor::updateTicker() {
    if (m_gesture.isArmedOrRecording()) {
        if (m_ticker) return;
        const std::weak_ptr<void> alive = m_alive;
        m_ticker = m_mainQueue.every(tickInterval, [this, alive] {
            if (!alive.expired()) tick();
        });
        return;
    }
    if (m_ticker) m_mainQueue.cancel(*m_ticker);
    m_ticker.reset();
}

void HotkeyMonitor::registerCombo() {
    m_comboHotKey.reset();
    if (m_isPaused) return;
    const KeyCombo* combo = m_trigger.combo();
    if (!m_installed || !combo) {
        if (onComboTaken) onComboTaken(false);
        return;
    }
    const auto comboEdge = [this](Gesture::Input input) {
        if (m_isPaused || !m_trigger.combo()) return;
        const Gesture::Time time = uptime();
        holdCheck(time, m_keys.keyDownCount());
        report(m_gesture.handle(input, time));
        if (input == Gesture::Input::down && m_gesture.isArmedOrRecording()) {
            m_keyDownsAtPress = m_keys.keyDownCount();
            m_releaseCheck = {};
        }
        updateTicker();
    };
    const std::weak_ptr<void> alive = m_alive;
    m_comboHotKey = GlobalShortcut::registerShortcut(
        m_shortcuts, m_mainQueue, *combo, comboShortcutID,
        [alive, comboEdge] {
            if (!alive.expired()) comboEdge(Gesture::Input::up);
        },
        [alive, comboEdge] {
            if (!alive.expired()) comboEdge(Gesture::Input::down);
        });
    const bool taken = m_comboHotKey == nullptr;
    if (taken) Log::warning("hotkey: " + combo->display() + " is taken by another app");
    if (onComboTaken) onComboTaken(taken);
}

void HotkeyMonitor::setTrigger(DictationTrigger trigger) {
    if (trigger == m_trigger) return;
    const bool wasActive = m_gesture.isActive();
    m_gesture.reset();
    m_trigger = std::move(trigger);
    m_releaseCheck = {};
    updateTicker();
    registerCombo();
    if (wasActive) report(Event::cancelled);
}

void HotkeyMonitor::setPaused(bool paused) {
    if (paused == m_isPaused) return;
    m_isPaused = paused;
    if (paused) {
        const bool wasActive = m_gesture.isActive();
        m_gesture.reset();
        if (wasActive) report(Event::cancelled);
    }
    updateTicker();
    registerCombo();
}

void HotkeyMonitor::endHandsFree() {
    if (!std::holds_alternative<Gesture::HandsFree>(m_gesture.phase)) return;
    m_gesture.reset();
    report(Event::released);
}

void HotkeyMonitor::setHealth(HotkeyHealth health) {
    if (health == m_health) return;
    m_health = health;
    if (onHealthChange) onHealthChange(health);
}

void HotkeyMonitor::tapDisabled(const std::string& reason) {
    if (!m_installed || m_pendingRetry) return;
    const Gesture::Time delay = m_recovery.delay(uptime());
    if (delay == Gesture::Time::zero()) {
        reenable(reason);
    } else {
        scheduleRetry(reason, delay);
    }
}

void HotkeyMonitor::reenable(const std::string& reason) {
    m_pendingRetry.reset();
    if (!m_installed) return;
    if (m_keys.enable()) {
        m_recovery.enabledAt = uptime();
        Log::info("hotkey tap disabled (" + reason + "); re-enabled");
        setHealth(HotkeyHealth::ok);
        releaseCatchUp();
        return;
    }
    m_recovery.failures += 1;
    m_recovery.enabledAt.reset();
    scheduleRetry(reason, TapRecovery::backOff(m_recovery.failures));
}

void HotkeyMonitor::scheduleRetry(const std::string& reason, Gesture::Time delay) {
    const bool secure = m_keys.isSecureInputActive();
    setHealth(secure ? HotkeyHealth::secureInputActive : HotkeyHealth::tapDisabled);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay).count();
    Log::warning("hotkey tap disabled (" + reason + (secure ? ", secure input active" : "") + "); retrying in " +
                 std::to_string(seconds) + "s");
    const std::weak_ptr<void> alive = m_alive;
    m_pendingRetry = m_mainQueue.after(delay, [this, alive, reason] {
        if (!alive.expired()) reenable(reason);
    });
}

void HotkeyMonitor::releaseCatchUp() {
    const ModifierFlags::Mask mask = m_trigger.modifierMask();
    if ((m_keys.currentFlags() & mask) == mask || !m_gesture.isHeld()) return;
    const Gesture::Time time = uptime();
    holdCheck(time, m_keys.keyDownCount());
    report(m_gesture.handle(Gesture::Input::up, time));
    updateTicker();
}

} // namespace tovrin
