#include "OrvelUI/Meetings/CalendarDayFlapView.hpp"

#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using CalendarDayFlapViews = ThemeSheetTest;

class ShownWindow final : public CalendarFlapEntrance::Window {
public:
    bool isShown() const override { return true; }
};

TEST_F(CalendarDayFlapViews, sheet) {
    // One entrance per frozen moment: the blank start, the first and second turns, the last
    // face settling, the digits at rest; then the compact size.
    std::vector<std::unique_ptr<CalendarFlapEntrance>> entrances;
    const auto frozenAt = [&](std::optional<double> elapsed, int day, bool compact) {
        entrances.push_back(std::make_unique<CalendarFlapEntrance>(CalendarFlapEntrance::Environment{queue, queue, {}}));
        auto& entrance = *entrances.back();
        if (elapsed) entrance.setPreviewElapsed(*elapsed);
        else entrance.cancel();
        return new CalendarDayFlapView(entrance, day, compact);
    };
    ThemeSheet sheet(640);
    sheet.add("moments", sheet.row({frozenAt(0.0, 28, false), frozenAt(0.12, 28, false), frozenAt(0.35, 28, false),
                                    frozenAt(0.60, 28, false), frozenAt(0.86, 28, false), frozenAt(std::nullopt, 28, false)}));
    sheet.add("compact", sheet.row({frozenAt(0.35, 5, true), frozenAt(std::nullopt, 5, true), frozenAt(std::nullopt, 31, true)}));
    // Reduced motion: mid-entrance the cards already rest on the day.
    auto* reduced = frozenAt(0.365, 28, false);
    entrances.back()->setPreviewReducedMotion(true);
    sheet.add("reduced", reduced);
    sheet.show();
    expectGoldenInBothAppearances(sheet, "calendar-day-flap");
}

TEST_F(CalendarDayFlapViews, appearingPlaysTheArmedEntranceAndANewArmingPlaysAgain) {
    CalendarFlapEntrance entrance({queue, queue, [] { return true; }});
    auto window = std::make_shared<ShownWindow>();
    entrance.arm(window);
    CalendarDayFlapView flap(entrance, 14, false);
    EXPECT_TRUE(entrance.pending());
    flap.show();
    ASSERT_TRUE(entrance.started());
    EXPECT_TRUE(flap.shownElapsed());

    queue.advanceBy(900ms);
    EXPECT_FALSE(entrance.started());
    EXPECT_FALSE(flap.shownElapsed()) << "the cards rest on the day";

    entrance.arm(window);
    EXPECT_TRUE(entrance.started()) << "the shown flap plays each new arming";

    theme->appearance().setReduceMotionOverride(true);
    entrance.arm(window);
    EXPECT_FALSE(entrance.started()) << "with reduced motion nothing turns";
    EXPECT_FALSE(entrance.pending());
}

} // namespace
} // namespace tovrin
