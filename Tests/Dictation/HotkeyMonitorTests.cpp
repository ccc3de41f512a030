#include "OrvelCore/Dictation/HotkeyMonitor.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "Support/FakeGlobalShortcuts.hpp"
#include "Support/FakeKeyEventSource.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<HotkeyEvent>;
constexpr std::uint16_t rightControlCode = 62;
constexpr std::uint16_t leftShiftCode = 56;

class HotkeyMonitorTest : public ::testing::Test {
protected:
    explicit HotkeyMonitorTest(DictationTrigger trigger = DictationTrigger(HotkeyKey::rightControl))
        : monitor(queue, queue, keys, shortcuts, std::move(trigger)) {}

    void install() {
        monitor.install([this](HotkeyEvent event) { events.push_back(event); });
        monitor.onHealthChange = [this](HotkeyHealth health) { healths.push_back(health); };
    }
    void pressRightControl() {
        keys.modifier(rightControlCode, ModifierFlags::control);
        queue.runPending();
    }
    void releaseRightControl() {
        keys.modifier(rightControlCode, 0);
        queue.runPending();
    }

    ManualMainQueue queue;
    FakeKeyEventSource keys;
    FakeGlobalShortcuts shortcuts;
    HotkeyMonitor monitor;
    Events events;
    std::vector<HotkeyHealth> healths;
    LogCapture log;
};

TEST_F(HotkeyMonitorTest, aHoldIsPressedByThePollAfterTheThresholdAndReleasedOnKeyUp) {
    install();
    pressRightControl();
    EXPECT_EQ(events, Events{HotkeyEvent::armed});
    queue.advanceBy(260ms);
    EXPECT_EQ(events, Events{HotkeyEvent::armed});
    queue.advanceBy(20ms);
    EXPECT_EQ(events, (Events{HotkeyEvent::armed, HotkeyEvent::pressed}));
    queue.advanceBy(220ms);
    releaseRightControl();
    EXPECT_EQ(events, (Events{HotkeyEvent::armed, HotkeyEvent::pressed, HotkeyEvent::released}));
    EXPECT_EQ(queue.timerCount(), 1u) << "only the watchdog is left";
}

TEST_F(HotkeyMonitorTest, aKeyTypedDuringTheHoldCancelsItAndTheReleaseSaysNothing) {
    install();
    pressRightControl();
    queue.advanceBy(100ms);
    keys.typeKey();
    queue.advanceBy(20ms);
    EXPECT_EQ(events, (Events{HotkeyEvent::armed, HotkeyEvent::cancelled}));
    queue.advanceBy(1s);
    releaseRightControl();
    EXPECT_EQ(events, (Events{HotkeyEvent::armed, HotkeyEvent::cancelled}));
}

TEST_F(HotkeyMonitorTest, pollingWaitsForModifierEventsStillInTheQueue) {
    install();
    pressRightControl();
    queue.advanceBy(200ms);
    keys.typeKey();
    keys.modifier(leftShiftCode, ModifierFlags::control | ModifierFlags::shift); // not yet handled
    queue.advanceBy(100ms);
    EXPECT_EQ(events, (Events{HotkeyEvent::armed, HotkeyEvent::cancelled}));
}

TEST_F(HotkeyMonitorTest, aReleaseTheWatcherNeverDeliveredEndsTheHoldAfterThreeTenthsOfPolling) {
    install();
    pressRightControl();
    queue.advanceBy(400ms);
    ASSERT_EQ(events.back(), HotkeyEvent::pressed);
    keys.flags = 0; // the key came up, but no event arrived
    queue.advanceBy(20ms);
    queue.advanceBy(280ms);
    EXPECT_EQ(events.back(), HotkeyEvent::pressed);
    queue.advanceBy(20ms);
    EXPECT_EQ(events.back(), HotkeyEvent::released);
    EXPECT_TRUE(log.contains("warning: hotkey: released unseen; ending the hold"));
}

TEST_F(HotkeyMonitorTest, aDoublePressLocksAndEndHandsFreeReleasesOnlyInHandsFree) {
    install();
    pressRightControl();
    queue.advanceBy(100ms);
    releaseRightControl();
    queue.advanceBy(100ms);
    pressRightControl();
    monitor.endHandsFree(); // recording: nothing happens
    queue.advanceBy(100ms);
    releaseRightControl();
    EXPECT_EQ(events, (Events{HotkeyEvent::armed, HotkeyEvent::cancelled, HotkeyEvent::pressed, HotkeyEvent::locked}));
    monitor.endHandsFree();
    EXPECT_EQ(events.back(), HotkeyEvent::released);
    EXPECT_EQ(monitor.gesture().phase, Gesture::Phase(Gesture::Idle{}));
}

TEST_F(HotkeyMonitorTest, changingTheTriggerDuringAHoldCancelsOnce) {
    install();
    pressRightControl();
    monitor.setTrigger(DictationTrigger(HotkeyKey::rightControl));
    EXPECT_EQ(events, Events{HotkeyEvent::armed});
    monitor.setTrigger(DictationTrigger(HotkeyKey::leftShift));
    EXPECT_EQ(events, (Events{HotkeyEvent::armed, HotkeyEvent::cancelled}));
    monitor.setTrigger(DictationTrigger(HotkeyKey::leftShift));
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(HotkeyMonitorTest, pausingDuringHandsFreeCancelsAndResumingSaysNothing) {
    install();
    pressRightControl();
    queue.advanceBy(100ms);
    releaseRightControl();
    pressRightControl();
    releaseRightControl();
    ASSERT_EQ(events.back(), HotkeyEvent::locked);
    monitor.setPaused(true);
    EXPECT_EQ(events.back(), HotkeyEvent::cancelled);
    pressRightControl(); // ignored while paused
    monitor.setPaused(false);
    EXPECT_EQ(events.back(), HotkeyEvent::cancelled);
    EXPECT_EQ(events.size(), 5u);
}

TEST_F(HotkeyMonitorTest, debugWritesEachModifierEventInHexadecimal) {
    HotkeyMonitor debugging(queue, queue, keys, shortcuts, DictationTrigger(HotkeyKey::rightControl), true);
    debugging.install([](HotkeyEvent) {});
    keys.modifier(leftShiftCode, 0x20102);
    queue.runPending();
    EXPECT_TRUE(log.contains("  [debug] modifier keycode=56 flags=20102"));
}

TEST_F(HotkeyMonitorTest, aWatcherThatCannotStartThrowsTapCreateFailed) {
    keys.failStart = true;
    try {
        install();
        FAIL() << "install did not throw";
    } catch (const HotkeyMonitor::HotkeyError& error) {
        EXPECT_EQ(error.errorCase(), HotkeyMonitor::HotkeyError::Case::tapCreateFailed);
    }
}

class ComboMonitorTest : public HotkeyMonitorTest {
protected:
    ComboMonitorTest()
        : HotkeyMonitorTest(DictationTrigger(combo)) {}
    static constexpr KeyCombo combo{.keyCode = 15, .control = true, .option = true};
};

TEST_F(ComboMonitorTest, aCombinationIsRegisteredOnlyOnceTheWatcherRuns) {
    std::vector<bool> taken;
    monitor.onComboTaken = [&](bool value) { taken.push_back(value); };
    monitor.setPaused(true);
    monitor.setPaused(false);
    EXPECT_EQ(shortcuts.liveCount(), 0);
    EXPECT_EQ(taken, std::vector<bool>{false});
    install();
    EXPECT_EQ(shortcuts.liveCount(), 1);
    EXPECT_EQ(taken, (std::vector<bool>{false, false}));

    shortcuts.press(combo);
    queue.runPending();
    EXPECT_EQ(events, Events{HotkeyEvent::armed});
    keys.flags = ModifierFlags::control | ModifierFlags::alternate;
    queue.advanceBy(300ms);
    EXPECT_EQ(events.back(), HotkeyEvent::pressed);
    shortcuts.release(combo);
    queue.runPending();
    EXPECT_EQ(events.back(), HotkeyEvent::released);

    monitor.setPaused(true);
    EXPECT_EQ(shortcuts.liveCount(), 0) << "pausing gives the combination back";
}

TEST_F(ComboMonitorTest, aCombinationHeldElsewhereIsReportedTaken) {
    shortcuts.taken.push_back(combo);
    std::vector<bool> taken;
    monitor.onComboTaken = [&](bool value) { taken.push_back(value); };
    install();
    EXPECT_EQ(taken, std::vector<bool>{true});
    EXPECT_TRUE(log.contains("warning: recording: a shortcut is unavailable (10); use the menu"));
    EXPECT_TRUE(log.contains("warning: hotkey: Ctrl+Alt+R is taken by another app"));
}

TEST_F(HotkeyMonitorTest, aFirstLossIsReenabledAtOnceAndRepeatedLossesBackOff) {
    install();
    queue.advanceBy(60s);
    keys.disable("timeout");
    queue.runPending();
    EXPECT_TRUE(keys.enabled);
    EXPECT_TRUE(log.contains("hotkey tap disabled (timeout); re-enabled"));
    EXPECT_TRUE(healths.empty());

    const std::chrono::seconds expected[] = {1s, 2s, 4s, 8s, 16s, 30s, 30s};
    for (const auto delay : expected) {
        SCOPED_TRACE(delay.count());
        queue.advanceBy(3s);
        keys.disable("timeout");
        queue.runPending();
        EXPECT_FALSE(keys.enabled);
        EXPECT_EQ(monitor.health(), HotkeyHealth::tapDisabled);
        EXPECT_TRUE(
            log.contains("warning: hotkey tap disabled (timeout); retrying in " + std::to_string(delay.count()) + "s"));
        keys.disable("user input"); // ignored while a retry is pending
        queue.advanceBy(delay - 1ms);
        EXPECT_FALSE(keys.enabled);
        queue.advanceBy(1ms);
        EXPECT_TRUE(keys.enabled);
        EXPECT_EQ(monitor.health(), HotkeyHealth::ok);
    }
    EXPECT_FALSE(log.contains("(user input)"));
    queue.advanceBy(11s);
    keys.disable("timeout");
    queue.runPending();
    EXPECT_TRUE(keys.enabled) << "a quiet period starts the count again";
}

TEST_F(HotkeyMonitorTest, aFailedReenableSchedulesTheNextRetryByItself) {
    install();
    keys.disable("timeout");
    queue.runPending();
    queue.advanceBy(3s);
    keys.secureInput = true;
    keys.enableSucceeds = false;
    keys.disable("timeout");
    queue.runPending();
    EXPECT_EQ(monitor.health(), HotkeyHealth::secureInputActive);
    EXPECT_TRUE(log.contains("warning: hotkey tap disabled (timeout, secure input active); retrying in 1s"));
    queue.advanceBy(1s);
    EXPECT_TRUE(log.contains("retrying in 2s"));
    queue.advanceBy(2s);
    EXPECT_TRUE(log.contains("retrying in 4s"));
    keys.enableSucceeds = true;
    queue.advanceBy(4s);
    EXPECT_TRUE(keys.enabled);
    EXPECT_EQ(healths, (std::vector{HotkeyHealth::secureInputActive, HotkeyHealth::ok}));
}

TEST_F(HotkeyMonitorTest, theWatchdogFindsALostWatcherAndAReleaseMissedMeanwhileStillEndsTheHold) {
    install();
    pressRightControl();
    queue.advanceBy(300ms);
    ASSERT_EQ(events.back(), HotkeyEvent::pressed);
    keys.enabled = false; // lost without a notice
    keys.flags = ModifierFlags::control;
    queue.advanceBy(1s);
    keys.flags = 0; // let go while nothing watched
    queue.advanceBy(4700ms - 20ms);
    // Polling saw the key up meanwhile and ended the hold itself.
    EXPECT_EQ(events.back(), HotkeyEvent::released);
    EXPECT_TRUE(log.contains("hotkey tap disabled (watchdog); re-enabled"));
}

TEST_F(HotkeyMonitorTest, aReleaseDuringTheLossIsCaughtUpAfterTheReenable) {
    install();
    pressRightControl();
    queue.advanceBy(300ms);
    ASSERT_EQ(events.back(), HotkeyEvent::pressed);
    keys.flags = 0;
    keys.disable("timeout"); // re-enabled at once; the key is found up
    queue.runPending();
    EXPECT_EQ(events.back(), HotkeyEvent::released);
    EXPECT_EQ(monitor.gesture().phase, Gesture::Phase(Gesture::Idle{}));
}

TEST_F(HotkeyMonitorTest, stopReleasesEverything) {
    install();
    pressRightControl();
    monitor.stop();
    EXPECT_FALSE(keys.started);
    EXPECT_EQ(queue.timerCount(), 0u);
    keys.modifier(rightControlCode, 0);
    queue.runPending();
    EXPECT_EQ(events, Events{HotkeyEvent::armed});
}

} // namespace
} // namespace tovrin
