#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "OrvelCore/MenuBar/LiveTranscriptRows.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {
namespace {

using namespace LiveTranscriptRows;
using Who = LiveSpeakers::Who;
using Color = PillPalette::Color;

class LiveTranscriptText : public ::testing::Test {
protected:
    LiveTranscriptText() { useInterfaceLanguage("en"); }
};

TEST(LiveTranscriptSpeakers, theHashRunsOverUnicodeScalarsInSixteenBits) {
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"abc", 30818}, {"Ana", 436}, {"Bob", 1429}, {"ana", 31188}, {"Zo\xC3\xAB", 24630},
    };
    for (const auto& [name, hash] : cases) EXPECT_EQ(speakerHash(name), hash) << name;
}

TEST(LiveTranscriptSpeakers, colourByNameTheSameInBothAppearances) {
    const PillPalette light{Appearance::light};
    const PillPalette dark{Appearance::dark};
    struct Case {
        Who who;
        Color light;
        Color dark;
    };
    const Case cases[] = {
        {Who::me(), {0.18, 0.43, 0.92}, {0.55, 0.72, 1.00}},
        {Who::unknown(), {0.40, 0.42, 0.46}, {0.60, 0.62, 0.66}},
        {Who::other(), {0.62, 0.30, 0.05}, {1.00, 0.70, 0.40}},         // the empty name: entry 0
        {Who::other("Ana"), {0.10, 0.48, 0.32}, {0.45, 0.85, 0.62}},    // 436: entry 1
        {Who::other("ana"), {0.70, 0.18, 0.30}, {1.00, 0.55, 0.62}},    // 31188: entry 3
        {Who::other("Bob"), {0.05, 0.45, 0.55}, {0.45, 0.82, 0.92}},    // 1429: entry 4
        {Who::other("Zo\xC3\xAB"), {0.62, 0.30, 0.05}, {1.00, 0.70, 0.40}}, // 24630: entry 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(speakerColor(c.who, light), c.light) << c.who.name.value_or("-");
        EXPECT_EQ(speakerColor(c.who, dark), c.dark) << c.who.name.value_or("-");
    }
}

TEST_F(LiveTranscriptText, labelsAndWhatARowReadsAs) {
    struct Case {
        Who who;
        std::optional<std::string> label;
        const char* turn; // the turn at 65 s saying Hello
        const char* typing;
    };
    const Case cases[] = {
        {Who::me(), "You", "You, 1:05: Hello", "You is speaking"},
        {Who::other(), "Others", "Others, 1:05: Hello", "Others is speaking"},
        {Who::other("Ana"), "Ana", "Ana, 1:05: Hello", "Ana is speaking"},
        {Who::unknown(), std::nullopt, "1:05, Hello", "Someone is speaking"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(speakerLabel(c.who), c.label);
        EXPECT_EQ(turnAccessibilityLabel({c.who, 65, 70, "Hello"}), c.turn);
        EXPECT_EQ(typingAccessibilityLabel(c.who), c.typing);
    }
    EXPECT_EQ(turnAccessibilityLabel({Who::unknown(), 12, 13, "hello"}), "0:12, hello");
}

TEST(LiveTranscriptSpeakers, theUsersBubbleIsTintedOthersAreNeutral) {
    const PillPalette light{Appearance::light};
    const PillPalette dark{Appearance::dark};
    EXPECT_EQ(turnFill(Who::me(), light), (Color{0.18, 0.43, 0.92, 0.12}));
    EXPECT_EQ(turnFill(Who::me(), dark), (Color{0.55, 0.72, 1.00, 0.22}));
    EXPECT_EQ(turnFill(Who::other("Ana"), light), (Color{0, 0, 0, 0.06}));
    EXPECT_EQ(turnFill(Who::unknown(), dark), (Color{1, 1, 1, 0.1}));
    EXPECT_NEAR(typingFill(light).opacity, 0.036, 1e-12);
    EXPECT_NEAR(typingFill(dark).opacity, 0.06, 1e-12);
}

TEST(TranscriptFollowRule, onlyTheUsersOwnScrollingTurnsFollowingOff) {
    using Phase = TranscriptFollow::Phase;
    struct Step {
        std::function<bool(TranscriptFollow&)> event;
        TranscriptFollow after;
        bool scrolls;
    };
    const auto geometry = [](bool v) { return [v](TranscriptFollow& f) { return f.geometryChanged(v); }; };
    const auto phase = [](Phase p) { return [p](TranscriptFollow& f) { return f.phaseChanged(p); }; };
    const auto jump = [](TranscriptFollow& f) { return f.jump(); };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"growth of the content only moves atBottom",
         {{geometry(false), {true, false, false}, false}, {geometry(true), {true, true, false}, false}}},
        {"a drag away turns following off, dragging back turns it on",
         {{phase(Phase::interacting), {true, true, true}, false},
          {geometry(false), {false, false, true}, false},
          {geometry(true), {true, true, true}, true}}},
        {"a fling that comes to rest at the end follows again",
         {{phase(Phase::interacting), {true, true, true}, false},
          {geometry(false), {false, false, true}, false},
          {phase(Phase::decelerating), {false, false, true}, false},
          {geometry(true), {true, true, true}, true},
          {phase(Phase::idle), {true, true, false}, false}}},
        {"a user scroll that rests away keeps following off",
         {{phase(Phase::interacting), {true, true, true}, false},
          {geometry(false), {false, false, true}, false},
          {phase(Phase::idle), {false, false, false}, false},
          {phase(Phase::animating), {false, false, false}, false}}},
        {"the jump control turns following on",
         {{phase(Phase::interacting), {true, true, true}, false},
          {geometry(false), {false, false, true}, false},
          {phase(Phase::idle), {false, false, false}, false},
          {jump, {true, false, false}, true},
          {jump, {true, false, false}, false}}},
        {"our own animated scroll ending at the end follows",
         {{phase(Phase::interacting), {true, true, true}, false},
          {geometry(false), {false, false, true}, false},
          {phase(Phase::animating), {false, false, false}, false},
          {geometry(true), {false, true, false}, false},
          {phase(Phase::idle), {true, true, false}, true}}},
    };
    for (const auto& c : cases) {
        TranscriptFollow follow;
        int index = 0;
        for (const auto& step : c.steps) {
            EXPECT_EQ(step.event(follow), step.scrolls) << c.name << " step " << index;
            EXPECT_EQ(follow, step.after) << c.name << " step " << index;
            ++index;
        }
    }
}

TEST(TranscriptFollowRule, theEndIsWithin24Points) {
    EXPECT_TRUE(TranscriptFollow::reachesEnd(676, 300, 1000));
    EXPECT_FALSE(TranscriptFollow::reachesEnd(675.9, 300, 1000));
    EXPECT_TRUE(TranscriptFollow::reachesEnd(0, 300, 120)) << "content shorter than the view";
}

} // namespace
} // namespace tovrin
