#include <gtest/gtest.h>

#include "OrvelCore/Capture/PointerDisplayPicker.hpp"
#include "Support/FakeScreenSource.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

TEST(PointerDisplayPicker, picksTheDisplayUnderThePointerAndEndsAWindowsOnlyRequest) {
    ManualMainQueue queue;
    FakeScreenSource screens;
    screens.setContent({{{1, "Left", {0, 0, 1280, 800}, true}, {2, "Right", {1280, 0, 1920, 1080}, false}}, {}});
    screens.setPointer(ScreenPoint{1500, 10});
    PointerDisplayPicker picker(screens, queue);

    std::optional<CaptureFilter> picked;
    int ended = 0;
    picker.present(
        false, [&](const CaptureFilter& filter) { picked = filter; }, [&] { ++ended; });
    EXPECT_FALSE(picked); // the handlers run on the main queue
    queue.runPending();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->style, CaptureFilter::Style::display);
    EXPECT_EQ(picked->display->id, 2u);
    EXPECT_TRUE(picked->picked);
    EXPECT_TRUE(picker.onPick);

    picked.reset();
    picker.present(
        true, [&](const CaptureFilter& filter) { picked = filter; }, [&] { ++ended; });
    queue.runPending();
    EXPECT_FALSE(picked);
    EXPECT_EQ(ended, 1);
}

} // namespace
} // namespace tovrin
