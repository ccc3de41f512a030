#include "OrvelCore/Dictation/GlobalShortcut.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/FakeGlobalShortcuts.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

constexpr KeyCombo first{.keyCode = 15, .control = true, .option = true, .command = true};
constexpr KeyCombo second{.keyCode = 0, .control = true, .option = true, .command = true};

TEST(GlobalShortcut, eachShortcutRunsOnlyItsOwnActionAndReleaseInOrderOnTheMainQueue) {
    ManualMainQueue queue;
    FakeGlobalShortcuts shortcuts;
    std::vector<std::string> calls;
    auto one = GlobalShortcut::registerShortcut(shortcuts, queue, first, 1, nullptr, [&] { calls.push_back("1"); });
    auto three = GlobalShortcut::registerShortcut(
        shortcuts, queue, second, 3, [&] { calls.push_back("3 up"); }, [&] { calls.push_back("3 down"); });
    ASSERT_TRUE(one && three);
    shortcuts.press(second);
    shortcuts.release(second);
    shortcuts.release(first); // no release closure: consumed
    EXPECT_TRUE(calls.empty()) << "nothing runs off the main queue";
    queue.runPending();
    EXPECT_EQ(calls, (std::vector<std::string>{"3 down", "3 up"}));
}

TEST(GlobalShortcut, aHeldCombinationGivesNoneWithTheWarningAndADroppedOneCanBeHadAgain) {
    ManualMainQueue queue;
    FakeGlobalShortcuts shortcuts;
    LogCapture log;
    auto held = GlobalShortcut::registerShortcut(shortcuts, queue, first, 1, nullptr, [] {});
    EXPECT_EQ(GlobalShortcut::registerShortcut(shortcuts, queue, first, 3, nullptr, [] {}), nullptr);
    EXPECT_TRUE(log.contains("warning: recording: a shortcut is unavailable (10); use the menu"));
    held.reset();
    EXPECT_NE(GlobalShortcut::registerShortcut(shortcuts, queue, first, 3, nullptr, [] {}), nullptr);
}

TEST(GlobalShortcut, aPressQueuedBeforeTheShortcutWentAwayDoesNothing) {
    ManualMainQueue queue;
    FakeGlobalShortcuts shortcuts;
    int runs = 0;
    auto shortcut = GlobalShortcut::registerShortcut(shortcuts, queue, first, 1, nullptr, [&] { runs += 1; });
    shortcuts.press(first);
    shortcut.reset();
    queue.runPending();
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace tovrin
