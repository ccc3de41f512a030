#include "OrvelCore/Settings/ShortcutRecorder.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Kind = ShortcutRecorder::Outcome::Kind;
using H = HotkeyKey;
using Held = ShortcutRecorder::ModifiersChanged;
using Down = ShortcutRecorder::KeyDown;
using Up = ShortcutRecorder::KeyUp;

constexpr std::uint32_t R = 15, escapeKey = 53, deleteKey = 51, forwardDelete = 117;

// Runs the events and returns every outcome that was not `nothing`.
std::vector<ShortcutRecorder::Outcome> run(ShortcutRecorder& recorder, const std::vector<ShortcutRecorder::Event>& events) {
    std::vector<ShortcutRecorder::Outcome> outcomes;
    for (const auto& event : events) {
        const auto outcome = recorder.handle(event);
        if (outcome.kind != Kind::nothing) outcomes.push_back(outcome);
    }
    return outcomes;
}

// The dictation key's rule for a plain key: a modifier must be held with it.
std::optional<ShortcutConflict> needsModifier(const DictationTrigger& trigger) {
    if (const KeyCombo* combo = trigger.combo(); combo && combo->modifierFlags() == 0)
        return ShortcutConflict{ShortcutConflict::Kind::needsModifier, ""};
    return std::nullopt;
}

TEST(ShortcutRecorder, eachGestureGivesOneOutcomeWhenEveryKeyIsUp) {
    struct Case {
        const char* name;
        std::vector<ShortcutRecorder::Event> events;
        ShortcutRecorder::Outcome expected;
    };
    const KeyCombo controlOptionR{.keyCode = R, .control = true, .option = true};
    const Case cases[] = {
        {"Ctrl, Alt, R, then all up in reverse",
         {Held{{H::leftControl}}, Held{{H::leftControl, H::leftOption}}, Down{R}, Up{R}, Held{{H::leftControl}},
          Held{}},
         {Kind::recorded, DictationTrigger(controlOptionR), std::nullopt}},
        {"R alone finishes at key up and is refused",
         {Down{R}, Up{R}},
         {Kind::refused, std::nullopt, ShortcutConflict{ShortcutConflict::Kind::needsModifier, ""}}},
        {"left Alt alone", {Held{{H::leftOption}}, Held{}}, {Kind::recorded, DictationTrigger(H::leftOption), std::nullopt}},
        {"fn and Ctrl together",
         {Held{{H::fn, H::rightControl}}, Held{}},
         {Kind::recorded, DictationTrigger(ModifierChord{.fn = true, .control = true}), std::nullopt}},
        {"both Super keys record the left one",
         {Held{{H::rightCommand}}, Held{{H::leftCommand, H::rightCommand}}, Held{}},
         {Kind::recorded, DictationTrigger(H::leftCommand), std::nullopt}},
        {"Delete with Super held is a key",
         {Held{{H::leftCommand}}, Down{deleteKey}, Up{deleteKey}, Held{}},
         {Kind::recorded, DictationTrigger(KeyCombo{.keyCode = deleteKey, .command = true}), std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutRecorder recorder(needsModifier);
        const auto outcomes = run(recorder, c.events);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0], c.expected);
        EXPECT_EQ(recorder.candidate(), std::nullopt) << "ready for the next gesture";
    }
}

TEST(ShortcutRecorder, deleteClearsAndEscapeCancelsWithoutForgetting) {
    for (const std::uint32_t key : {deleteKey, forwardDelete}) {
        ShortcutRecorder recorder(needsModifier);
        run(recorder, {Down{R}, Up{R}}); // refused: a problem is shown
        ASSERT_TRUE(recorder.problem());
        EXPECT_EQ(recorder.handle(Down{key}).kind, Kind::cleared);
        EXPECT_EQ(recorder.problem(), std::nullopt);
    }

    ShortcutRecorder recorder(needsModifier);
    run(recorder, {Down{R}, Up{R}});
    run(recorder, {Held{{H::leftShift}}});
    const auto before = recorder.caps();
    EXPECT_EQ(recorder.handle(Down{escapeKey}).kind, Kind::cancelled);
    EXPECT_EQ(recorder.caps(), before);
    EXPECT_EQ(recorder.candidate(), DictationTrigger(H::leftShift));
}

TEST(ShortcutRecorder, theLivePreview) {
    ShortcutRecorder recorder;
    run(recorder, {Held{{H::leftOption}}});
    EXPECT_EQ(recorder.caps(), (std::vector<KeyCap>{{"Alt", "Alt"}, {"…", ""}}));
    run(recorder, {Down{R}});
    EXPECT_EQ(recorder.caps(), (std::vector<KeyCap>{{"Alt", "Alt"}, {"R", "R"}}));

    // Two keys of one family give one cap.
    ShortcutRecorder both;
    run(both, {Held{{H::leftControl, H::rightControl}}});
    EXPECT_EQ(both.caps(), (std::vector<KeyCap>{{"Ctrl", "Control"}, {"…", ""}}));
}

TEST(ShortcutRecorder, theHeldSetFollowsTheModifierEvents) {
    using F = ModifierFlags::Mask;
    struct Case {
        const char* name;
        std::set<HotkeyKey> current;
        std::uint32_t keyCode;
        F flags;
        std::set<HotkeyKey> expected;
    };
    const Case cases[] = {
        {"left Ctrl goes down", {}, keyCode(H::leftControl), ModifierFlags::control, {H::leftControl}},
        {"right Ctrl too", {H::leftControl}, keyCode(H::rightControl), ModifierFlags::control,
         {H::leftControl, H::rightControl}},
        {"left Ctrl up, right still down", {H::leftControl, H::rightControl}, keyCode(H::leftControl),
         ModifierFlags::control, {H::rightControl}},
        {"a family released entirely", {H::leftControl, H::leftShift}, keyCode(H::leftShift), ModifierFlags::control,
         {H::leftControl}},
        {"a key without its flag is not added", {}, keyCode(H::leftOption), 0, {}},
        {"another key code keeps the flags' keys", {H::leftControl, H::leftOption}, R, ModifierFlags::alternate,
         {H::leftOption}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShortcutRecorder::heldKeys(c.current, c.keyCode, c.flags), c.expected);
    }
}

} // namespace
} // namespace tovrin
