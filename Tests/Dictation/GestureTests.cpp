#include "OrvelCore/Dictation/Gesture.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Input = Gesture::Input;
using Event = std::optional<HotkeyEvent>;

constexpr Gesture::Time at(double seconds) {
    return std::chrono::duration_cast<Gesture::Time>(std::chrono::duration<double>(seconds));
}

TEST(Gesture, aQuickTapThenADoublePressGoesHandsFreeUntilTheNextPress) {
    Gesture gesture;
    EXPECT_EQ(gesture.handle(Input::down, at(10.00)), HotkeyEvent::armed);
    EXPECT_EQ(gesture.handle(Input::up, at(10.10)), HotkeyEvent::cancelled);
    EXPECT_EQ(gesture.phase, Gesture::Phase(Gesture::Idle{at(10.10)}));
    EXPECT_EQ(gesture.handle(Input::down, at(10.40)), HotkeyEvent::pressed);
    EXPECT_EQ(gesture.phase, Gesture::Phase(Gesture::Recording{at(10.40), true}));
    EXPECT_EQ(gesture.handle(Input::up, at(10.55)), HotkeyEvent::locked);
    EXPECT_EQ(gesture.handle(Input::down, at(20.0)), HotkeyEvent::released);
    EXPECT_EQ(gesture.handle(Input::up, at(20.1)), Event());
    EXPECT_EQ(gesture.phase, Gesture::Phase(Gesture::Idle{}));
}

TEST(Gesture, aSecondPressOutsideTheWindowOrWithoutHandsFreeOnlyArms) {
    struct Case {
        const char* name;
        bool allowsHandsFree;
        double secondDown;
    };
    const Case cases[] = {
        {"0.36 s after the tap", true, 10.46},
        {"hands-free not allowed", false, 10.40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gesture gesture;
        gesture.allowsHandsFree = c.allowsHandsFree;
        gesture.handle(Input::down, at(10.00));
        gesture.handle(Input::up, at(10.10));
        if (!c.allowsHandsFree) {
            EXPECT_EQ(gesture.phase, Gesture::Phase(Gesture::Idle{}));
        }
        EXPECT_EQ(gesture.handle(Input::down, at(c.secondDown)), HotkeyEvent::armed);
    }
}

TEST(Gesture, aHoldStartsExactlyAtTheThresholdAndEndsOnRelease) {
    Gesture gesture;
    EXPECT_EQ(gesture.handle(Input::down, at(0)), HotkeyEvent::armed);
    EXPECT_EQ(gesture.handle(Input::tick, 279ms), Event());
    EXPECT_EQ(gesture.handle(Input::tick, 280ms), HotkeyEvent::pressed);
    EXPECT_EQ(gesture.handle(Input::up, 2s), HotkeyEvent::released);
    EXPECT_EQ(gesture.phase, Gesture::Phase(Gesture::Idle{}));
}

TEST(Gesture, aLongSecondPressOfADoublePressIsAnOrdinaryHold) {
    Gesture gesture;
    gesture.handle(Input::down, at(4.80));
    gesture.handle(Input::up, at(4.90));
    EXPECT_EQ(gesture.handle(Input::down, at(5.00)), HotkeyEvent::pressed);
    EXPECT_EQ(gesture.handle(Input::up, at(5.40)), HotkeyEvent::released);
}

TEST(Gesture, otherKeysAbandonThePressUntilItsRelease) {
    for (Input other : {Input::otherModifier, Input::otherKey}) {
        Gesture armed;
        armed.handle(Input::down, 0s);
        EXPECT_EQ(armed.handle(other, 100ms), HotkeyEvent::cancelled);
        EXPECT_EQ(armed.phase, Gesture::Phase(Gesture::Ignoring{}));
        EXPECT_EQ(armed.handle(Input::up, 200ms), Event());

        Gesture recording;
        recording.handle(Input::down, 0s);
        recording.handle(Input::tick, 300ms);
        EXPECT_EQ(recording.handle(other, 400ms), HotkeyEvent::cancelled);
        EXPECT_EQ(recording.handle(Input::up, 500ms), Event());
    }
    Gesture withOthers;
    EXPECT_EQ(withOthers.handle(Input::downWithOthers, 0s), Event());
    EXPECT_EQ(withOthers.handle(Input::tick, 1s), Event());
    EXPECT_EQ(withOthers.handle(Input::up, 2s), Event());
    EXPECT_EQ(withOthers.phase, Gesture::Phase(Gesture::Idle{}));
}

TEST(Gesture, aSlowTapLeavesNoLastTap) {
    Gesture gesture;
    gesture.handle(Input::down, 0s);
    EXPECT_EQ(gesture.handle(Input::up, 280ms), HotkeyEvent::cancelled); // never ticked, but too long for a tap
    EXPECT_EQ(gesture.phase, Gesture::Phase(Gesture::Idle{}));
}

struct ClassifyCase {
    const char* name;
    DictationTrigger trigger;
    std::uint16_t keyCode;
    ModifierFlags::Mask flags;
    bool held;
    std::optional<Input> expected;
};

TEST(Gesture, classifiesModifierEventsAgainstTheTrigger) {
    using namespace ModifierFlags;
    const DictationTrigger leftOption(HotkeyKey::leftOption);
    const DictationTrigger rightControl(HotkeyKey::rightControl);
    const DictationTrigger fn(HotkeyKey::fn);
    const DictationTrigger chord(ModifierChord{.control = true, .option = true});
    const DictationTrigger combo(KeyCombo{.keyCode = 15, .control = true, .option = true});
    const ClassifyCase cases[] = {
        {"left option down", leftOption, 58, alternate, false, Input::down},
        {"right option does not arm left option", leftOption, 61, alternate, false, std::nullopt},
        {"left option with command", leftOption, 58, alternate | command, false, Input::downWithOthers},
        {"left option up while right option holds the flag", leftOption, 58, alternate, true, Input::up},
        {"flag gone", leftOption, 61, 0, true, Input::up},
        {"right option changes while left is held", leftOption, 61, alternate, true, Input::otherModifier},
        {"right control down", rightControl, 62, control, false, Input::down},
        {"left control does not arm right control", rightControl, 59, control, false, std::nullopt},
        {"shift while right control is held", rightControl, 56, control | shift, true, Input::otherModifier},
        {"fn down with any key code", fn, 0, secondaryFn, false, Input::down},
        {"fn with shift", fn, 63, secondaryFn | shift, false, Input::downWithOthers},
        {"fn event while fn held", fn, 63, secondaryFn, true, std::nullopt},
        {"shift goes down while fn held", fn, 56, secondaryFn | shift, true, Input::otherModifier},
        {"caps lock while held", fn, 57, secondaryFn, true, std::nullopt},
        {"not the trigger's flag", fn, 56, shift, false, std::nullopt},
        {"chord half down", chord, 59, control, false, std::nullopt},
        {"chord completed", chord, 58, control | alternate, false, Input::down},
        {"chord with shift first", chord, 58, control | alternate | shift, false, Input::downWithOthers},
        {"shift joins the chord", chord, 56, control | alternate | shift, true, Input::otherModifier},
        {"a chord member released", chord, 59, alternate, true, Input::up},
        {"combo not held", combo, 59, control | alternate, false, std::nullopt},
        {"combo's own modifiers", combo, 59, control | alternate, true, std::nullopt},
        {"shift joins a combo", combo, 56, control | alternate | shift, true, Input::otherModifier},
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Gesture::classify(c.keyCode, c.flags, c.trigger, c.held), c.expected);
    }
}

} // namespace
} // namespace tovrin
