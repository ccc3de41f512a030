#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <vector>

#include "OrvelCore/MenuBar/IndicatorPills.hpp"
#include "OrvelCore/MenuBar/PillTween.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/ManualMainQueue.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Mode = IndicatorModel::Mode;
using Role = PillWaveform::Role;

class IndicatorPillText : public ::testing::Test {
protected:
    IndicatorPillText() {
        useInterfaceLanguage("en");
        setInterfaceLocale("en_US");
    }
};

void setRecording(IndicatorModel& model) {
    model.setMode(Mode::recording());
    model.source = "Entire screen";
    model.health = AudioHealth::ok;
}

TEST_F(IndicatorPillText, theRecordingPillNamesTheProblemTheMicrophoneOrTheSource) {
    struct Case {
        const char* name;
        std::function<void(IndicatorModel&)> set;
        const char* title;
        const char* subtitle;
        bool attention;
    };
    const Case cases[] = {
        {"a healthy recording", [](IndicatorModel&) {}, "Recording", "Entire screen", false},
        {"a problem wins over everything",
         [](IndicatorModel& m) {
             m.problem = IndicatorModel::Problem{"Capture stopped", "The portal ended it"};
             m.health = AudioHealth::silent;
         },
         "Capture stopped", "The portal ended it", true},
        {"a silent microphone", [](IndicatorModel& m) { m.health = AudioHealth::silent; }, "Mic silent",
         "Check your mic", true},
        {"a microphone without signal", [](IndicatorModel& m) { m.health = AudioHealth::noSignal; }, "No audio",
         "Check your mic", true},
        {"no microphone recorded",
         [](IndicatorModel& m) {
             m.microphone = false;
             m.health = AudioHealth::silent;
         },
         "Recording", "Entire screen · no mic", false},
        {"still waiting for sound", [](IndicatorModel& m) { m.health = AudioHealth::waiting; }, "Recording",
         "Entire screen", false},
    };
    for (const auto& c : cases) {
        IndicatorModel model;
        setRecording(model);
        c.set(model);
        const auto pill = recordingPillContent(model);
        EXPECT_EQ(pill.title, c.title) << c.name;
        EXPECT_EQ(pill.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(pill.attention, c.attention) << c.name;
        // The mark pulses half red only while nothing needs attention.
        EXPECT_EQ(pill.mark.pulses, !c.attention) << c.name;
    }
}

TEST_F(IndicatorPillText, theLevelAreaExplainsWhatItShowsAndReportsHoverOnlyWithATranscript) {
    struct Case {
        const char* name;
        bool systemAudio;
        bool transcript;
        const char* tooltip;
    };
    const Case cases[] = {
        {"the microphone alone", false, false, "Mic level"},
        {"both sources", true, false, "Mic above the line, system audio below."},
        {"a live transcript wins", true, true, "Live transcript · click to keep it open"},
        {"a transcript with the microphone alone", false, true, "Live transcript · click to keep it open"},
    };
    for (const auto& c : cases) {
        IndicatorModel model;
        setRecording(model);
        model.systemAudio = c.systemAudio;
        model.transcriptAvailable = c.transcript;
        const auto pill = recordingPillContent(model);
        EXPECT_EQ(pill.levelTooltip, c.tooltip) << c.name;
        EXPECT_EQ(pill.reportsHover, c.transcript) << c.name;
        EXPECT_EQ(pill.transcriptActionWorks, c.transcript) << c.name;
        EXPECT_TRUE(pill.showsMicrophone) << c.name;
        EXPECT_EQ(pill.showsSystem, c.systemAudio) << c.name;
    }
}

TEST_F(IndicatorPillText, theRecordingPillsStopAndAccessibilityTexts) {
    IndicatorModel model;
        setRecording(model);
    model.elapsed = "1:02";
    auto pill = recordingPillContent(model);
    EXPECT_EQ(pill.stopHelp, "Stop recording");
    EXPECT_EQ(pill.stopLabel, "Stop recording");
    EXPECT_EQ(pill.groupLabel, "Recording, Entire screen, 1:02");
    EXPECT_EQ(pill.pillLabel, "Recording in progress");
    EXPECT_EQ(pill.transcriptAction, "Show live transcript");
    EXPECT_FALSE(pill.micSymbol);

    model.recordShortcut = "Ctrl+Shift+R";
    model.transcriptOpen = true;
    model.audioOnly = true;
    pill = recordingPillContent(model);
    EXPECT_EQ(pill.stopHelp, "Stop recording  Ctrl+Shift+R"); // two spaces before the shortcut
    EXPECT_EQ(pill.transcriptAction, "Hide live transcript");
    EXPECT_TRUE(pill.highlighted);
    EXPECT_TRUE(pill.micSymbol);
}

TEST_F(IndicatorPillText, theDictationPillFollowsItsStateToWhereTheTextWent) {
    using Pill = DictationPillContent;
    struct Case {
        const char* name;
        std::function<void(IndicatorModel&)> set;
        const char* title;
        const char* subtitle;
        Pill::Icon icon;
        Pill::Trailing trailing;
        double inset;
    };
    const auto dictating = [](IndicatorModel& m) { m.setMode(Mode::dictating()); };
    const Case cases[] = {
        {"dictating into an application",
         [&](IndicatorModel& m) {
             m.target = DictationTarget{"Text Editor", false, 1};
             dictating(m);
         },
         "Dictating", "Into Text Editor", Pill::Icon::mark, Pill::Trailing::waveform, 15},
        {"dictating with nothing known", dictating, "Dictating", "Into the focused field", Pill::Icon::mark,
         Pill::Trailing::waveform, 15},
        {"an empty application name still names it",
         [&](IndicatorModel& m) {
             m.target = DictationTarget{"", false, 1};
             dictating(m);
         },
         "Dictating", "Into ", Pill::Icon::mark, Pill::Trailing::waveform, 15},
        {"waiting for the microphone, hands-free too",
         [&](IndicatorModel& m) {
             m.slowStart = true;
             m.handsFree = true;
             dictating(m);
         },
         "Waiting for the mic…", "Start talking when this says Dictating", Pill::Icon::mark, Pill::Trailing::waveform, 7},
        {"hands-free names the key",
         [&](IndicatorModel& m) {
             m.handsFree = true;
             m.hotkey = "fn";
             dictating(m);
         },
         "Dictating hands-free", "Press fn to finish", Pill::Icon::mark, Pill::Trailing::waveform, 7},
        {"transcribing into a note",
         [](IndicatorModel& m) {
             m.target = DictationTarget{std::nullopt, true, 1};
             m.setMode(Mode::transcribing());
         },
         "Transcribing…", "Saves as a voice note", Pill::Icon::spinner, Pill::Trailing::none, 15},
        {"transcribing into an application",
         [](IndicatorModel& m) {
             m.target = DictationTarget{"Mail", false, 1};
             m.handsFree = true;
             m.setMode(Mode::transcribing());
         },
         "Transcribing…", "Into Mail", Pill::Icon::spinner, Pill::Trailing::none, 15},
        {"pasted",
         [](IndicatorModel& m) {
             m.target = DictationTarget{"Mail", false, 1};
             m.setMode(Mode::dictated(DeliveryOutcome::pasted()));
         },
         "Pasted", "Into Mail", Pill::Icon::checkmark, Pill::Trailing::none, 15},
        {"saved for a reason",
         [](IndicatorModel& m) { m.setMode(Mode::dictated(DeliveryOutcome::saved(SaveReason::screenLocked))); },
         "Saved to My dictations", "Screen locked: not pasted", Pill::Icon::tray, Pill::Trailing::copy, 7},
        {"saved as a note, whatever the target said",
         [](IndicatorModel& m) {
             m.target = DictationTarget{"Mail", false, 1};
             m.setMode(Mode::dictated(DeliveryOutcome::savedAsNote()));
         },
         "Saved as a voice note", "Nothing to paste into", Pill::Icon::bubble, Pill::Trailing::show, 7},
    };
    for (const auto& c : cases) {
        IndicatorModel model;
        c.set(model);
        const auto pill = dictationPillContent(model);
        EXPECT_EQ(pill.title, c.title) << c.name;
        EXPECT_EQ(pill.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(pill.groupLabel, std::string(c.title) + ", " + c.subtitle) << c.name;
        EXPECT_EQ(pill.icon, c.icon) << c.name;
        EXPECT_EQ(pill.trailing, c.trailing) << c.name;
        EXPECT_EQ(pill.trailingInset, c.inset) << c.name;
    }
}

TEST_F(IndicatorPillText, theDictationPillsTrailingControls) {
    IndicatorModel model;
    model.setMode(Mode::dictating());
    EXPECT_EQ(dictationPillContent(model).waveformWidth, 64);
    EXPECT_FALSE(dictationPillContent(model).stopButton);
    model.handsFree = true;
    const auto handsFree = dictationPillContent(model);
    EXPECT_EQ(handsFree.waveformWidth, 48);
    EXPECT_TRUE(handsFree.stopButton);
    EXPECT_EQ(handsFree.stopHelp, "Stop and transcribe");
    EXPECT_EQ(handsFree.stopLabel, "Stop dictating");

    model.handsFree = false;
    model.setMode(Mode::dictated(DeliveryOutcome::saved(SaveReason::secureField)));
    EXPECT_EQ(dictationPillContent(model).buttonTitle, "Copy");
    model.noteCopied = true;
    EXPECT_EQ(dictationPillContent(model).buttonTitle, "Copied");
    model.setMode(Mode::dictated(DeliveryOutcome::savedAsNote()));
    EXPECT_EQ(dictationPillContent(model).buttonTitle, "Show");
}

TEST_F(IndicatorPillText, theOfferNamesTheApplication) {
    const auto pill = offerPillContent("Zoom");
    EXPECT_EQ(pill.title, "Zoom call");
    EXPECT_EQ(pill.subtitle, "Includes audio");
    EXPECT_EQ(pill.buttonTitle, "Record Zoom");
    EXPECT_EQ(pill.buttonTooltip, "Record this call’s window with its audio");
    EXPECT_EQ(pill.closeTooltip, "Not this call");
    EXPECT_EQ(pill.closeLabel, "Don’t record this call");
}

TEST_F(IndicatorPillText, theMeetingReminderNamesTheMeetingItsStartAndTheCountdown) {
    const Date now = Date{} + std::chrono::hours(24 * 20000 + 10);
    struct Case {
        const char* name;
        std::string title;
        std::optional<std::string> link;
        std::chrono::seconds startsIn;
        const char* shownTitle;
        const char* countdown;
        const char* button;
        const char* buttonLabel;
    };
    const Case cases[] = {
        {"with a join link", "Design review", "https://meet.google.com/abc-defg-hij", 120s, "Design review",
         "Starts in 2 min", "Join and record", "Join and record Design review"},
        {"without a link", "Design review", std::nullopt, 0s, "Design review", "Starting now", "Record",
         "Record Design review"},
        {"a blank title", "   ", std::nullopt, -180s, "Meeting", "Started 3 min ago", "Record", "Record Meeting"},
    };
    for (const auto& c : cases) {
        AgendaMeeting meeting;
        meeting.id = "1";
        meeting.title = c.title;
        meeting.start = now + c.startsIn;
        meeting.end = meeting.start + 30min;
        meeting.calendar = "Work";
        meeting.joinURL = c.link;
        const auto pill = meetingReminderContent(meeting, now);
        EXPECT_EQ(pill.title, c.shownTitle) << c.name;
        EXPECT_TRUE(std::regex_match(pill.timing, std::regex(R"(\d{1,2}:\d\d(\s|\xE2\x80\xAF)?(AM|PM) · )" +
                                                             std::string(c.countdown))))
            << c.name << ": " << pill.timing;
        const std::string start = pill.timing.substr(0, pill.timing.find(" · "));
        EXPECT_EQ(pill.tooltip, std::string(c.shownTitle) + " · Work") << c.name;
        EXPECT_EQ(pill.groupLabel, std::string(c.shownTitle) + ", " + start) << c.name;
        EXPECT_EQ(pill.buttonTitle, c.button) << c.name;
        EXPECT_EQ(pill.buttonLabel, c.buttonLabel) << c.name;
        EXPECT_EQ(pill.closeLabel, "Dismiss meeting reminder") << c.name;
    }
}

TEST(PillWaveform, barsShareTheCanvasWithFixedGaps) {
    struct Case {
        double width;
        double barWidth;
    };
    // The dictation pill's 64 and 48 point waveforms, and the recording pill's 96 point canvas.
    for (const auto& c : {Case{64, 1.76364}, Case{48, 1.03636}, Case{96, 3.21818}}) {
        const auto bars = PillWaveform::bars(IndicatorModel::emptyLevels, std::nullopt, c.width, 28);
        ASSERT_EQ(bars.size(), 22u);
        EXPECT_NEAR(bars[0].width, c.barWidth, 1e-4) << c.width;
        EXPECT_NEAR(bars[21].x + bars[21].width, c.width, 1e-9) << c.width;
        EXPECT_NEAR(bars[1].x - bars[0].x - bars[0].width, 1.2, 1e-9) << c.width;
    }
}

TEST(PillWaveform, levelsStandOnOrHangFromTheCentreLine) {
    IndicatorModel::Levels silent{};
    IndicatorModel::Levels loud{};
    loud.fill(1);
    struct Case {
        const char* name;
        PillWaveform::Levels microphone;
        PillWaveform::Levels system;
        std::vector<PillWaveform::Bar> first; // the bars of the first slot (x 0)
    };
    const double w = (64 - 25.2) / 22;
    const Case cases[] = {
        {"silence is a 2 point stub", silent, std::nullopt, {{0, 13, w, 2, w / 2, Role::microphone, 0.45}}},
        {"full level spans all but a point at each edge", loud, std::nullopt,
         {{0, 1, w, 26, w / 2, Role::microphone, 0.45}}},
        {"split: the microphone stands on the line, the system hangs 0.5 below", loud, loud,
         {{0, 1, w, 13, w / 2, Role::microphone, 0.45}, {0, 14.5, w, 13, w / 2, Role::system, 0.36}}},
        {"split silence is a 1 point stub each side", silent, silent,
         {{0, 13, w, 1, w / 2, Role::microphone, 0.45}, {0, 14.5, w, 1, w / 2, Role::system, 0.36}}},
        {"the system alone is symmetric", std::nullopt, loud, {{0, 1, w, 26, w / 2, Role::system, 0.36}}},
        {"neither source is a flat dash", std::nullopt, std::nullopt, {{0, 13.5, w, 1, 0, Role::dash, 0.4}}},
    };
    for (const auto& c : cases) {
        const auto bars = PillWaveform::bars(c.microphone, c.system, 64, 28);
        ASSERT_EQ(bars.size(), 22 * c.first.size()) << c.name;
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            const auto& got = bars[i];
            const auto& want = c.first[i];
            EXPECT_EQ(got.role, want.role) << c.name;
            EXPECT_NEAR(got.y, want.y, 1e-9) << c.name;
            EXPECT_NEAR(got.height, want.height, 1e-9) << c.name;
            EXPECT_NEAR(got.radius, want.radius, 1e-9) << c.name;
            EXPECT_NEAR(got.opacity, want.opacity, 1e-9) << c.name;
        }
    }
}

TEST(PillWaveform, theNewestBarIsFullyOpaqueAndAShortListReadsAsSilence) {
    IndicatorModel::Levels levels{};
    levels.fill(0.5);
    auto bars = PillWaveform::bars(levels, levels, 96, 28);
    EXPECT_NEAR(bars[42].opacity, 1.0, 1e-9);
    EXPECT_NEAR(bars[43].opacity, 0.8, 1e-9);

    const std::vector<float> three{1, 1, 1};
    bars = PillWaveform::bars(std::span<const float>(three), std::nullopt, 64, 28);
    ASSERT_EQ(bars.size(), 22u);
    EXPECT_NEAR(bars[2].height, 26, 1e-9);
    EXPECT_NEAR(bars[3].height, 2, 1e-9); // past the list's end: silence, never a read past it
}

TEST(PillWaveform, theEdgesFadeOverASixthOfTheCanvasAtMostSixteenPoints) {
    for (const auto& [width, fadeWidth] : {std::pair{64.0, 64.0 / 6}, std::pair{48.0, 8.0}, std::pair{96.0, 16.0},
                                           std::pair{300.0, 16.0}}) {
        const auto stops = PillWaveform::fade(width);
        const double f = fadeWidth / width;
        const std::array<PillWaveform::FadeStop, 6> want{
            PillWaveform::FadeStop{0, 0}, {f / 2, 0.2}, {f, 1}, {1 - f, 1}, {1 - f / 2, 0.2}, {1, 0}};
        for (std::size_t i = 0; i < stops.size(); ++i) {
            EXPECT_NEAR(stops[i].position, want[i].position, 1e-9) << width << " stop " << i;
            EXPECT_EQ(stops[i].opacity, want[i].opacity) << width << " stop " << i;
        }
    }
}

TEST(PillPress, aPressedControlShrinksUnlessMotionIsReduced) {
    EXPECT_EQ(pillPressScale(false, false), 1.0);
    EXPECT_EQ(pillPressScale(true, false), 0.93);
    EXPECT_EQ(pillPressScale(true, true), 1.0);
}

TEST(PillTween, stepsEvery8MillisecondsAndTurnsBackFromWhereItIs) {
    ManualMainQueue queue;
    PillTween tween(queue, queue, 0);
    int changes = 0;
    tween.onChange = [&] { ++changes; };
    tween.animate(1, 0.25, PillTween::Curve::easeInOut);
    EXPECT_EQ(tween.value(), 0);
    queue.advanceBy(8ms);
    EXPECT_EQ(changes, 1);
    EXPECT_NEAR(tween.value(), PillTween::eased(PillTween::Curve::easeInOut, 0.008 / 0.25), 1e-9);
    queue.advanceBy(117ms); // the last step was at 120 ms
    EXPECT_NEAR(tween.value(), PillTween::eased(PillTween::Curve::easeInOut, 0.120 / 0.25), 1e-9);
    // Turning back starts from the value on show, not from the old target.
    const double midway = tween.value();
    tween.animate(0, 0.25, PillTween::Curve::easeInOut);
    queue.advanceBy(8ms);
    EXPECT_LT(tween.value(), midway);
    EXPECT_GT(tween.value(), 0.3);
    queue.advanceBy(300ms);
    EXPECT_EQ(tween.value(), 0);
    const int settled = changes;
    queue.advanceBy(100ms);
    EXPECT_EQ(changes, settled); // a finished animation stops stepping
}

TEST(PillTween, askingAgainForTheTargetItHeadsToKeepsItsPace) {
    // A pill asks for its tint on every refresh, as often as its levels come.
    ManualMainQueue queue;
    PillTween tween(queue, queue, 1);
    tween.animate(0, 0.25, PillTween::Curve::easeInOut);
    for (int refresh = 0; refresh < 4; ++refresh) {
        queue.advanceBy(60ms);
        tween.animate(0, 0.25, PillTween::Curve::easeInOut);
    }
    queue.advanceBy(20ms); // its first step after 250 ms
    EXPECT_EQ(tween.value(), 0) << "the move ends 0.25 s after it began, refreshes or not";
    // A jump to the target a move heads to is still immediate.
    tween.animate(1, 0.25, PillTween::Curve::easeInOut);
    queue.advanceBy(8ms);
    tween.jump(1);
    EXPECT_EQ(tween.value(), 1);
    const double held = tween.value();
    queue.advanceBy(300ms);
    EXPECT_EQ(tween.value(), held);
}

TEST(PillTween, curvesRunFromZeroToOneAndAJumpIsImmediate) {
    for (const auto curve : {PillTween::Curve::easeOut, PillTween::Curve::easeInOut}) {
        EXPECT_EQ(PillTween::eased(curve, 0), 0);
        EXPECT_EQ(PillTween::eased(curve, 1), 1);
        EXPECT_EQ(PillTween::eased(curve, 2), 1);
    }
    EXPECT_GT(PillTween::eased(PillTween::Curve::easeOut, 0.5), 0.5); // fast at first
    EXPECT_NEAR(PillTween::eased(PillTween::Curve::easeInOut, 0.5), 0.5, 1e-9);
    ManualMainQueue queue;
    PillTween tween(queue, queue, 1);
    tween.jump(0.93);
    EXPECT_EQ(tween.value(), 0.93);
}

} // namespace
} // namespace tovrin
