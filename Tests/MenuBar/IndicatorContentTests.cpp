#include <gtest/gtest.h>

#include <functional>

#include "OrvelCore/MenuBar/IndicatorContent.hpp"

namespace tovrin {
namespace {

using Mode = IndicatorModel::Mode;
using Row = IndicatorMessageRow;

TEST(IndicatorContent, theModeAloneChoosesThePillOrTheMessageRow) {
    const std::pair<Mode, IndicatorContent> cases[] = {
        {Mode::recording(), IndicatorContent::recordingPill},
        {Mode::dictating(), IndicatorContent::dictationPill},
        {Mode::transcribing(), IndicatorContent::dictationPill},
        {Mode::dictated(DeliveryOutcome::pasted()), IndicatorContent::dictationPill},
        {Mode::offer("Zoom"), IndicatorContent::offerPill},
        {Mode::meetingReminder(AgendaMeeting{}), IndicatorContent::meetingPill},
        {Mode::saving(), IndicatorContent::messageRow},
        {Mode::saved("0:05", std::nullopt), IndicatorContent::messageRow},
        {Mode::error("x"), IndicatorContent::messageRow},
        {Mode::notice("x", "Copy"), IndicatorContent::messageRow},
        {Mode::instruction("x"), IndicatorContent::messageRow},
    };
    for (const auto& [mode, content] : cases) {
        EXPECT_EQ(indicatorContent(mode), content) << static_cast<int>(mode.kind);
        IndicatorModel model;
        model.setMode(mode);
        EXPECT_EQ(messageRow(model).has_value(), content == IndicatorContent::messageRow) << static_cast<int>(mode.kind);
    }
}

TEST(IndicatorContent, eachMessageModeHasItsSymbolTextAndButtons) {
    struct Case {
        const char* name;
        std::function<void(IndicatorModel&)> set;
        Row row;
    };
    const std::vector<Row::Button> copyShow{{"Copy", Row::Action::copy}, {"Show", Row::Action::reveal}};
    const Case cases[] = {
        {"saving", [](IndicatorModel& m) { m.setMode(Mode::saving()); },
         {Row::Leading::spinner, Row::Tint::none, 0, "Saving…", std::nullopt, 9, {}}},
        {"saved", [](IndicatorModel& m) { m.setMode(Mode::saved("0:42", std::nullopt)); },
         {Row::Leading::checkmark, Row::Tint::success, 15, "Saved · 0:42", std::nullopt, 0, copyShow}},
        {"saved with a warning",
         [](IndicatorModel& m) { m.setMode(Mode::saved("0:03", "Saved 0:03, but without mic audio")); },
         {Row::Leading::triangle, Row::Tint::caution, 15, "Saved 0:03, but without mic audio", std::nullopt, 0,
          copyShow}},
        {"an error without an action", [](IndicatorModel& m) { m.setMode(Mode::error("Could not share")); },
         {Row::Leading::triangle, Row::Tint::caution, 14, "Could not share", std::nullopt, 9, {}}},
        {"an error with an action",
         [](IndicatorModel& m) {
             m.setMode(Mode::error("No sound from USB Mic"));
             m.errorAction = "Use System Default";
         },
         {Row::Leading::triangle, Row::Tint::caution, 14, "No sound from USB Mic", std::nullopt, 0,
          {{"Use System Default", Row::Action::act}}}},
        {"a meeting opening spins instead of the triangle",
         [](IndicatorModel& m) {
             m.setMode(Mode::error("Opening meeting…"));
             m.openingMeeting = true;
             m.errorAction = "Cancel";
         },
         {Row::Leading::spinner, Row::Tint::none, 0, "Opening meeting…", std::nullopt, 0, {{"Cancel", Row::Action::act}}}},
        {"a notice is held to 200 points", [](IndicatorModel& m) { m.setMode(Mode::notice("Summary ready", "Copy summary")); },
         {Row::Leading::sparkles, Row::Tint::accent, 14, "Summary ready", 200, 0,
          {{"Copy summary", Row::Action::copy}, {"Show", Row::Action::reveal}}}},
        {"an instruction is no warning: a window, in the secondary ink",
         [](IndicatorModel& m) { m.setMode(Mode::instruction("Choose a window, an app or a screen to record")); },
         {Row::Leading::window, Row::Tint::none, 14, "Choose a window, an app or a screen to record", std::nullopt, 9,
          {}}},
    };
    for (const auto& c : cases) {
        IndicatorModel model;
        c.set(model);
        EXPECT_EQ(messageRow(model), c.row) << c.name;
    }
}

} // namespace
} // namespace tovrin
