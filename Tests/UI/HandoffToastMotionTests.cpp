#include "OrvelUI/Handoff/HandoffToast.hpp"

#include <QMouseEvent>

#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using HandoffToastMotion = ThemeSheetTest;

std::shared_ptr<TaskSystem> noSystem(TaskTarget) {
    return nullptr;
}

TEST_F(HandoffToastMotion, aStatusFadesInRisingAndFadesOutSinkingWithItsLastWords) {
    HandoffController controller(queue, noSystem);
    HandoffToast toast(controller, nullptr);
    EXPECT_FALSE(toast.isVisibleTo(nullptr));

    controller.showWorking("Sending to Linear\u2026");
    EXPECT_TRUE(toast.isVisibleTo(nullptr));
    EXPECT_DOUBLE_EQ(toast.presence(), 0);
    queue.advanceBy(HandoffToast::change / 2);
    EXPECT_GT(toast.presence(), 0.5) << "eased out: more than half way at half time";
    EXPECT_LT(toast.presence(), 1);
    queue.advanceBy(HandoffToast::change);
    EXPECT_DOUBLE_EQ(toast.presence(), 1);

    // A new status while shown only changes the words.
    controller.show("Created in Linear", "https://linear.app/acme/issue/ENG-7");
    EXPECT_DOUBLE_EQ(toast.presence(), 1);
    const QSize withLink = toast.sizeHint();

    // Cleared after its 6 s, it keeps its size and words while it fades, and its buttons no
    // longer work.
    std::vector<std::string> opened;
    toast.openURL = [&](const std::string& url) { opened.push_back(url); };
    queue.advanceBy(std::chrono::seconds(6));
    ASSERT_FALSE(controller.status());
    EXPECT_TRUE(toast.isVisibleTo(nullptr));
    EXPECT_EQ(toast.sizeHint(), withLink);
    toast.resize(toast.sizeHint());
    const QPointF open(toast.width() - 16 - 14 - 4, toast.height() / 2.0);
    QMouseEvent release(QEvent::MouseButtonRelease, open, open, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&toast, &release);
    EXPECT_TRUE(opened.empty());
    queue.advanceBy(HandoffToast::change / 2);
    EXPECT_GT(toast.presence(), 0);
    EXPECT_LT(toast.presence(), 0.5);
    queue.advanceBy(HandoffToast::change);
    EXPECT_FALSE(toast.isVisibleTo(nullptr));
    EXPECT_EQ(toast.sizeHint(), QSize(0, 0));

    // Coming back while it fades out turns it round from where it is.
    controller.show("Prompt copied");
    queue.advanceBy(std::chrono::milliseconds(2800));
    ASSERT_FALSE(controller.status());
    queue.advanceBy(HandoffToast::change / 4);
    const double turning = toast.presence();
    controller.show("Prompt copied again");
    EXPECT_TRUE(toast.isVisibleTo(nullptr));
    queue.advanceBy(HandoffToast::change / 8);
    EXPECT_GT(toast.presence(), turning);
    queue.advanceBy(HandoffToast::change);
    EXPECT_DOUBLE_EQ(toast.presence(), 1);
}

TEST_F(HandoffToastMotion, withReducedMotionOrAStatusAlreadyThereItShowsAtOnce) {
    HandoffController controller(queue, noSystem);
    controller.show("Prompt copied");
    HandoffToast already(controller, nullptr);
    EXPECT_DOUBLE_EQ(already.presence(), 1);

    theme->appearance().setReduceMotionOverride(true);
    HandoffController other(queue, noSystem);
    HandoffToast toast(other, nullptr);
    other.show("Prompt copied");
    EXPECT_DOUBLE_EQ(toast.presence(), 1);
    queue.advanceBy(std::chrono::milliseconds(2800));
    EXPECT_FALSE(toast.isVisibleTo(nullptr));
    theme->appearance().setReduceMotionOverride(std::nullopt);
}

} // namespace
} // namespace tovrin
