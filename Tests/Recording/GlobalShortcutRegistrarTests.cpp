#include "OrvelCore/Recording/GlobalShortcutRegistrar.hpp"

#include "OrvelCore/SettingsFile/ShortcutSettings.hpp"

#include <gtest/gtest.h>

#include "Support/FakeGlobalShortcuts.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

TEST(GlobalShortcutRegistrar, holdsTheGrabWhileTheRegistrationLivesAndRunsTheActionOnTheMainQueue) {
    ManualMainQueue queue;
    FakeGlobalShortcuts shortcuts;
    GlobalShortcutRegistrar registrar(shortcuts, queue);
    int presses = 0;
    auto registration = registrar.registerShortcut(ShortcutSettings::defaultRecord, 1, [&] { ++presses; });
    ASSERT_TRUE(registration);
    EXPECT_EQ(shortcuts.liveCount(), 1);
    shortcuts.press(ShortcutSettings::defaultRecord);
    queue.runPending();
    EXPECT_EQ(presses, 1);
    registration.reset();
    EXPECT_EQ(shortcuts.liveCount(), 0);
}

TEST(GlobalShortcutRegistrar, aCombinationAnotherApplicationHoldsGivesNoRegistration) {
    ManualMainQueue queue;
    FakeGlobalShortcuts shortcuts;
    shortcuts.taken.push_back(ShortcutSettings::defaultRecord);
    GlobalShortcutRegistrar registrar(shortcuts, queue);
    LogCapture log;
    EXPECT_FALSE(registrar.registerShortcut(ShortcutSettings::defaultRecord, 1, [] {}));
    EXPECT_TRUE(log.contains("shortcut is unavailable"));
}

} // namespace
} // namespace tovrin
