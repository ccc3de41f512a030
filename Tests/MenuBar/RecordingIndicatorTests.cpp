#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "Support/FakeIndicatorPanel.hpp"
#include "Support/ManualMainQueue.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Mode = IndicatorModel::Mode;
using Placement = RecordingIndicator::Placement;

// One 1920 x 1080 screen whose top 32 points are the desktop's panel.
const ScreenLayout::Screen mainScreen{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}};
// A second screen to the right of it.
const ScreenLayout::Screen rightScreen{{1920, 0, 1280, 800}, {1920, 0, 1280, 800}};

class RecordingIndicatorTest : public ::testing::Test {
protected:
    RecordingIndicatorTest() { fakes.layout.screenList = {mainScreen}; }

    std::unique_ptr<RecordingIndicator> make(Placement placement, bool preview = false) {
        return std::make_unique<RecordingIndicator>(
            placement, preview,
            RecordingIndicator::Environment{
                .mainQueue = queue, .clock = queue, .defaults = defaults, .surfaces = fakes.surfaces});
    }
    FakeIndicatorPanel& panelOf(const RecordingIndicator& indicator) {
        return *static_cast<FakeIndicatorPanel*>(indicator.panel());
    }
    DictationResult result(DeliveryOutcome outcome, std::optional<std::string> note, int generation = 1) {
        DictationResult r;
        r.outcome = outcome;
        r.noteID = std::move(note);
        r.generation = generation;
        return r;
    }
    // Starts and targets a dictation of `generation`.
    void startDictation(RecordingIndicator& indicator, int generation = 1) {
        indicator.dictationStarted();
        indicator.dictationTargeted({.app = "Editor", .savesAsNote = false, .generation = generation});
    }

    ManualMainQueue queue;
    UserDefaults defaults;
    FakeIndicatorSurfaces fakes;
};

TEST_F(RecordingIndicatorTest, aFinishedDictationStaysByItsOutcomeAndTakesClicksOnlyForANote) {
    struct Case {
        const char* name;
        DeliveryOutcome outcome;
        std::optional<std::string> note;
        std::chrono::milliseconds stays;
        bool takesClicks;
    };
    const Case cases[] = {
        {"pasted", DeliveryOutcome::pasted(), std::nullopt, 1400ms, false},
        {"pasted with a note kept", DeliveryOutcome::pasted(), "n1", 1400ms, false},
        {"saved as a note", DeliveryOutcome::savedAsNote(), "n1", 5000ms, true},
        {"saved without a note", DeliveryOutcome::saved(SaveReason::secureField), std::nullopt, 5000ms, false},
    };
    for (const auto& c : cases) {
        auto indicator = make(Placement::dictation);
        startDictation(*indicator);
        indicator->dictationTranscribing();
        indicator->dictationFinished(result(c.outcome, c.note));
        EXPECT_EQ(indicator->model.mode(), Mode::dictated(c.outcome)) << c.name;
        EXPECT_EQ(!panelOf(*indicator).ignoresMouse, c.takesClicks) << c.name;
        queue.advanceBy(c.stays - 1ms);
        EXPECT_TRUE(indicator->visible()) << c.name;
        queue.advanceBy(1ms);
        EXPECT_FALSE(indicator->visible()) << c.name;
        queue.advanceBy(200ms);
        EXPECT_FALSE(panelOf(*indicator).isVisible()) << c.name;
        EXPECT_TRUE(panelOf(*indicator).ignoresMouse) << c.name << ": a faded-out pill lets clicks through";
    }
}

TEST_F(RecordingIndicatorTest, resultsAndFailuresOfAnOlderGenerationChangeNothing) {
    auto indicator = make(Placement::dictation);
    startDictation(*indicator, 1);
    startDictation(*indicator, 2);
    indicator->dictationTranscribing();
    indicator->dictationFinished(result(DeliveryOutcome::pasted(), std::nullopt, 1));
    indicator->dictationFailedForGeneration(std::make_exception_ptr(DictationError::nothingHeard()), 1);
    EXPECT_EQ(indicator->model.mode(), Mode::transcribing());
    indicator->dictationFailedForGeneration(std::make_exception_ptr(DictationError::nothingHeard()), 2);
    EXPECT_EQ(indicator->model.mode(), Mode::error(DictationError::nothingHeard().message()));
}

TEST_F(RecordingIndicatorTest, failuresShowTheirMessageOrHideThePill) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::optional<std::string> action; // none: the pill hides at once when `hides`
        bool hides;
        std::chrono::milliseconds stays;
    };
    const Case cases[] = {
        {"a silent microphone that can fall back",
         std::make_exception_ptr(DictationError::silentInput("USB Mic", true)), "Use System Default", false, 5000ms},
        {"a silent microphone without a fall-back", std::make_exception_ptr(DictationError::silentInput("USB Mic", false)),
         std::nullopt, false, 4000ms},
        {"no audio", std::make_exception_ptr(DictationError::noAudio(std::nullopt)), std::nullopt, false, 4000ms},
        {"a cancel has no message", std::make_exception_ptr(DictationError::cancelled()), std::nullopt, true, 0ms},
        {"an error that is not the user's", std::make_exception_ptr(std::runtime_error("socket")), std::nullopt, true,
         0ms},
    };
    for (const auto& c : cases) {
        auto indicator = make(Placement::dictation);
        startDictation(*indicator);
        indicator->dictationFailed(c.error);
        if (c.hides) {
            EXPECT_FALSE(indicator->visible()) << c.name;
            EXPECT_EQ(indicator->model.mode(), Mode::dictating()) << c.name;
            continue;
        }
        EXPECT_EQ(indicator->model.mode().kind, Mode::Kind::error) << c.name;
        EXPECT_FALSE(indicator->model.mode().text.empty()) << c.name;
        EXPECT_EQ(indicator->model.errorAction, c.action) << c.name;
        EXPECT_EQ(panelOf(*indicator).ignoresMouse, !c.action) << c.name;
        queue.advanceBy(c.stays - 1ms);
        EXPECT_TRUE(indicator->visible()) << c.name;
        queue.advanceBy(1ms);
        EXPECT_FALSE(indicator->visible()) << c.name;
    }
}

TEST_F(RecordingIndicatorTest, theActionButtonCallsWhatTheRowWasShownFor) {
    struct Case {
        const char* name;
        std::function<void(RecordingIndicator&)> show;
        const char* called;
    };
    const Case cases[] = {
        {"the meeting launch is cancelled", [](RecordingIndicator& i) { i.showMeetingLaunch("Opening meeting…"); },
         "cancel"},
        {"a silent microphone falls back",
         [](RecordingIndicator& i) { i.showError("No sound from USB Mic", "Use System Default", 4); }, "default"},
        {"an error with its own action runs it",
         [](RecordingIndicator& i) {
             i.showError("Couldn’t load Base (English)", "Show", 4, [&i] { i.onCopy(); });
         },
         "own"},
        {"a later error without one falls back again",
         [](RecordingIndicator& i) {
             i.showError("Couldn’t load Base (English)", "Show", 4, [&i] { i.onCopy(); });
             i.showError("No sound from USB Mic", "Use System Default", 4);
         },
         "default"},
    };
    for (const auto& c : cases) {
        auto indicator = make(Placement::dictation);
        std::string called;
        indicator->onCopy = [&] { called = "own"; };
        indicator->onCancelMeetingLaunch = [&] { called = "cancel"; };
        indicator->onUseSystemDefault = [&] { called = "default"; };
        c.show(*indicator);
        EXPECT_TRUE(indicator->model.errorAction) << c.name;
        EXPECT_FALSE(panelOf(*indicator).ignoresMouse) << c.name;
        indicator->pressAct();
        EXPECT_EQ(called, c.called) << c.name;
        EXPECT_FALSE(indicator->visible()) << c.name;
        EXPECT_FALSE(indicator->model.errorAction) << c.name;
    }
}

// The model's failure is said in a form that fits the pill, with Show to the whole reason;
// a state without a reason is said whole.
TEST_F(RecordingIndicatorTest, aModelNotReadyFitsThePillAndShowLeadsToTheWholeReason) {
    using Phase = ModelLoadStatus::Phase;
    auto indicator = make(Placement::dictation);
    int shown = 0;
    indicator->showModelNotReady({"whisper-base.en", Phase::failed("the model hub cannot be reached: Could not resolve host"),
                                  "Whisper Base (English)"},
                                 [&] { ++shown; });
    EXPECT_EQ(indicator->model.mode(), Mode::error("Couldn’t load Base (English)"));
    EXPECT_EQ(indicator->model.errorAction, std::optional<std::string>("Show"));
    indicator->pressAct();
    EXPECT_EQ(shown, 1);
    indicator->showModelNotReady({"whisper-base.en", Phase::loading(), "Whisper Base (English)"}, [&] { ++shown; });
    EXPECT_EQ(indicator->model.mode(), Mode::error("Loading Base (English)\u2026"));
    EXPECT_FALSE(indicator->model.errorAction);
}

TEST_F(RecordingIndicatorTest, theDictationPanelLetsClicksThroughUnlessItHasAControl) {
    auto indicator = make(Placement::dictation);
    auto& panel = panelOf(*indicator);
    struct Step {
        const char* name;
        std::function<void()> event;
        bool ignores;
    };
    const Step steps[] = {
        {"creation", [] {}, true},
        {"started", [&] { startDictation(*indicator); }, true},
        {"locked hands-free", [&] { indicator->dictationLocked(); }, false},
        {"transcribing", [&] { indicator->dictationTranscribing(); }, true},
        {"locked while transcribing changes nothing", [&] { indicator->dictationLocked(); }, true},
        {"error with an action", [&] { indicator->showError("No sound", "Use System Default", 4); }, false},
        {"error without one", [&] { indicator->showError("Didn't catch that", std::nullopt, 4); }, true},
        {"meeting launch", [&] { indicator->showMeetingLaunch("Opening meeting…"); }, false},
        {"end of the fade out", [&] { indicator->hide(); queue.advanceBy(200ms); }, true},
    };
    for (const auto& step : steps) {
        step.event();
        EXPECT_EQ(panel.ignoresMouse, step.ignores) << step.name;
    }
}

TEST_F(RecordingIndicatorTest, aSlowStartShowsOnlyWhenNoLevelCameWithin350Milliseconds) {
    struct Case {
        const char* name;
        std::optional<int> levelGeneration; // a level of this generation arrives at 0.2 s
        bool slow;
    };
    const Case cases[] = {
        {"no level", std::nullopt, true},
        {"a level of this dictation", 1, false},
        {"a level of an older dictation does not count", 0, true},
    };
    for (const auto& c : cases) {
        auto indicator = make(Placement::dictation);
        startDictation(*indicator);
        queue.advanceBy(200ms);
        if (c.levelGeneration) indicator->dictationLevel(0.1F, *c.levelGeneration);
        queue.advanceBy(149ms);
        EXPECT_FALSE(indicator->model.slowStart) << c.name;
        queue.advanceBy(1ms);
        EXPECT_EQ(indicator->model.slowStart, c.slow) << c.name;
        EXPECT_EQ(indicator->model.awaitingAudio, c.slow) << c.name;
    }
}

TEST_F(RecordingIndicatorTest, levelsReachTheWindowsThroughTheMainQueue) {
    auto indicator = make(Placement::recording);
    indicator->showRecording("Screen", true, true, false);
    queue.advanceBy(1s);
    indicator->microphoneLevel(1.0F);
    indicator->systemLevel(0.02239F);
    EXPECT_EQ(indicator->model.microphoneLevels, IndicatorModel::emptyLevels) << "not before the main queue runs";
    queue.runPending();
    EXPECT_EQ(indicator->model.microphoneLevels.back(), 1.0F);
    EXPECT_NEAR(indicator->model.systemLevels.back(), 0.5F, 0.01);
    indicator->showRecording("Screen", true, true, false);
    EXPECT_EQ(indicator->model.microphoneLevels, IndicatorModel::emptyLevels) << "a new recording starts empty";
    EXPECT_EQ(indicator->model.microphoneMeter, IndicatorModel::Meter{});
}

// A clock that stands still until told.
struct HeldClock final : Clock {
    WallTime now() const override { return WallTime{}; }
    Uptime uptime() const override { return at; }
    Uptime at = std::chrono::hours(1);
};

TEST_F(RecordingIndicatorTest, aLevelClockAloneDecidesWhenTheMetersTakeALevel) {
    struct Case {
        const char* name;
        std::chrono::milliseconds queueStep; // between feeds, on the indicator's clock
        std::chrono::milliseconds levelStep; // between feeds, on the level clock
        int bars;                            // levels taken from four feeds
    };
    const Case cases[] = {
        {"the level clock moves on while the queue hardly does", 10ms, 65ms, 4},
        {"the queue moves on while the level clock stands", 65ms, 0ms, 1},
        {"both move past the meters' interval", 65ms, 61ms, 4},
    };
    for (const auto& c : cases) {
        HeldClock levels;
        RecordingIndicator indicator(Placement::recording, true,
                                     {.mainQueue = queue, .clock = queue, .defaults = defaults,
                                      .surfaces = fakes.surfaces, .levelClock = &levels});
        indicator.showRecording("Screen", true, true, false);
        for (int feed = 0; feed < 4; ++feed) {
            indicator.microphoneLevel(1.0F);
            indicator.systemLevel(1.0F);
            queue.runPending();
            queue.advanceBy(c.queueStep);
            levels.at += c.levelStep;
        }
        const auto taken = [](const IndicatorModel::Levels& list) {
            return std::count(list.begin(), list.end(), 1.0F);
        };
        EXPECT_EQ(taken(indicator.model.microphoneLevels), c.bars) << c.name;
        EXPECT_EQ(taken(indicator.model.systemLevels), c.bars) << c.name;
    }
}

TEST_F(RecordingIndicatorTest, copyingTheNoteShowsCopiedAndHidesSoon) {
    auto indicator = make(Placement::dictation);
    std::vector<std::string> copied;
    bool copies = false;
    indicator->onCopyNote = [&](const std::string& note) {
        copied.push_back(note);
        return copies;
    };
    startDictation(*indicator);
    indicator->dictationFinished(result(DeliveryOutcome::savedAsNote(), "n7"));
    indicator->pressCopyNote();
    EXPECT_FALSE(indicator->model.noteCopied) << "a failed copy changes nothing";
    copies = true;
    indicator->pressCopyNote();
    EXPECT_EQ(copied, (std::vector<std::string>{"n7", "n7"}));
    EXPECT_TRUE(indicator->model.noteCopied);
    queue.advanceBy(1400ms);
    EXPECT_FALSE(indicator->visible());
}

TEST_F(RecordingIndicatorTest, anOfferLeftAloneIsDismissedAfterTwoMinutesButAReplacedOneIsNot) {
    for (const bool replaced : {false, true}) {
        auto indicator = make(Placement::recording);
        int dismissed = 0;
        indicator->onDismissOffer = [&] { ++dismissed; };
        indicator->showOffer("Zoom");
        queue.advanceBy(1s);
        EXPECT_TRUE(indicator->isShowingOffer());
        if (replaced) {
            indicator->model.setMode(Mode::error("Could not share the recording"));
            indicator->present();
        }
        queue.advanceBy(119s);
        EXPECT_EQ(dismissed, replaced ? 0 : 1) << replaced;
        EXPECT_EQ(indicator->visible(), replaced) << replaced;
        queue.advanceBy(200ms);
        EXPECT_FALSE(indicator->isShowingOffer()) << replaced;
    }
}

TEST_F(RecordingIndicatorTest, aReminderChoiceRunsItsWorkAfterTheFadeOrAtOnceWithoutMotion) {
    for (const bool reduced : {false, true}) {
        auto indicator = make(Placement::recording);
        indicator->previewReducedMotion = reduced;
        std::vector<MeetingReminderAction> asked;
        int ran = 0;
        indicator->prepareMeetingReminderAction = [&](MeetingReminderAction action) -> std::function<void()> {
            asked.push_back(action);
            return [&] { ++ran; };
        };
        AgendaMeeting meeting;
        meeting.title = "Standup";
        indicator->showMeetingReminder(meeting);
        queue.advanceBy(1s);
        indicator->pressAccept();
        EXPECT_EQ(asked, std::vector{MeetingReminderAction::record});
        EXPECT_FALSE(indicator->visible());
        EXPECT_EQ(ran, reduced ? 1 : 0) << reduced;
        queue.advanceBy(119ms);
        EXPECT_EQ(ran, reduced ? 1 : 0) << reduced;
        queue.advanceBy(1ms);
        EXPECT_EQ(ran, 1) << reduced;
        indicator->showOffer("Zoom");
        indicator->pressDismiss();
        EXPECT_EQ(asked, std::vector{MeetingReminderAction::record}) << "a choice outside the reminder is not asked for";
        indicator->showMeetingReminder(meeting);
        indicator->pressDismiss();
        EXPECT_EQ(asked, (std::vector{MeetingReminderAction::record, MeetingReminderAction::dismiss})) << reduced;
    }
}

TEST_F(RecordingIndicatorTest, theFadeEasesOutInEightMillisecondStepsOverAboutATenthOfASecond) {
    auto indicator = make(Placement::recording);
    indicator->showRecording("Screen", true, false, false);
    queue.advanceBy(200ms);
    const auto& alphas = panelOf(*indicator).alphas;
    // The first 0 is the hidden panel's start; then one step at once and one every 8 ms.
    ASSERT_GE(alphas.size(), 3U);
    EXPECT_EQ(alphas.front(), 0);
    EXPECT_EQ(alphas.back(), 1);
    for (std::size_t i = 1; i + 1 < alphas.size(); ++i) {
        const double t = std::min((static_cast<double>(i - 1) * 0.008) / 0.12, 1.0);
        EXPECT_NEAR(alphas[i], 1 - std::pow(1 - t, 3), 1e-6) << "step " << i;
    }
    EXPECT_LE(alphas.size(), 19U);
}

TEST_F(RecordingIndicatorTest, aHideDuringTheFadeInTurnsBackFromTheCurrentAlpha) {
    auto indicator = make(Placement::recording);
    auto* panel = static_cast<FakeIndicatorPanel*>(nullptr);
    indicator->showRecording("Screen", true, false, false);
    panel = &panelOf(*indicator);
    queue.advanceBy(40ms);
    const double reached = panel->alpha();
    ASSERT_GT(reached, 0.2);
    ASSERT_LT(reached, 1);
    const std::size_t before = panel->alphas.size();
    indicator->hide();
    queue.advanceBy(300ms);
    const std::vector<double> after(panel->alphas.begin() + static_cast<std::ptrdiff_t>(before), panel->alphas.end());
    ASSERT_FALSE(after.empty());
    EXPECT_LE(after.front(), reached);
    for (std::size_t i = 1; i < after.size(); ++i)
        EXPECT_LE(after[i], after[i - 1]) << "the older fade in never writes again, at " << i;
    EXPECT_EQ(after.back(), 0);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(RecordingIndicatorTest, withReducedMotionThePillShowsAndGoesWithoutAFade) {
    auto indicator = make(Placement::recording, true);
    indicator->previewReducedMotion = true;
    indicator->showRecording("Screen", true, false, false);
    EXPECT_EQ(panelOf(*indicator).alpha(), 1);
    indicator->hide();
    EXPECT_FALSE(panelOf(*indicator).isVisible());
    EXPECT_EQ(queue.timerCount(), 0U);
}

TEST_F(RecordingIndicatorTest, previewFadeSamplesNameThePhaseAndTheMode) {
    auto indicator = make(Placement::recording, true);
    std::vector<std::string> phases;
    indicator->previewFadeSample = [&](const std::string& phase, double, double, bool, const std::string& mode) {
        phases.push_back(phase + " " + mode);
    };
    indicator->showOffer("Zoom");
    queue.advanceBy(200ms);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), "enter other");
    auto again = make(Placement::recording, false);
    int samples = 0;
    again->previewFadeSample = [&](const std::string&, double, double, bool, const std::string&) { ++samples; };
    again->showRecording("Screen", true, false, false);
    queue.advanceBy(200ms);
    EXPECT_EQ(samples, 0) << "only previews report";
}

TEST_F(RecordingIndicatorTest, theRecordingPillGoesToTheStoredOriginOrTheTopCentreOfThePointersScreen) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        IndicatorPoint pointer;
        IndicatorPoint origin;
    };
    const Case cases[] = {
        {"nothing stored: top centre, body 12 under the visible top", std::nullopt, {100, 100}, {700, 30}},
        {"the pointer's screen", std::nullopt, {2000, 100}, {2300, -2}},
        {"the pointer off every screen: the main one", std::nullopt, {-50, -50}, {700, 30}},
        {"a stored origin that fits", "{300, 500}", {100, 100}, {300, 500}},
        {"a stored origin on a removed display", "{4000, 500}", {100, 100}, {700, 30}},
        {"half the body off the screen still fits", "{-260, 500}", {100, 100}, {-260, 500}},
        {"more than half off does not", "{-261, 500}", {100, 100}, {700, 30}},
        {"not a point", "300, 500", {100, 100}, {700, 30}},
        {"trailing text", "{300, 500} x", {100, 100}, {700, 30}},
    };
    fakes.layout.screenList = {mainScreen, rightScreen};
    for (const auto& c : cases) {
        if (c.stored) defaults.set(RecordingIndicator::originKey, Json(*c.stored));
        else defaults.remove(RecordingIndicator::originKey);
        fakes.layout.pointerAt = c.pointer;
        auto indicator = make(Placement::recording);
        indicator->showRecording("Screen", true, false, false);
        const auto frame = indicator->panel()->frame();
        EXPECT_EQ((IndicatorPoint{frame.x, frame.y}), c.origin) << c.name;
        EXPECT_EQ(defaults.value(RecordingIndicator::originKey),
                  c.stored ? std::optional(Json(*c.stored)) : std::nullopt)
            << c.name << ": the controller's own placement is not stored";
    }
}

TEST_F(RecordingIndicatorTest, aStoredOriginIsTheOneOfTheLastDragAndIsIgnoredByPreviews) {
    auto indicator = make(Placement::recording);
    indicator->showRecording("Screen", true, false, false);
    panelOf(*indicator).drag({412.5, 600});
    EXPECT_EQ(defaults.value(RecordingIndicator::originKey), Json("{412.5, 600}"));
    indicator->hide();
    queue.advanceBy(1s);
    indicator->showRecording("Screen", true, false, false);
    EXPECT_EQ(indicator->panel()->frame().x, 412.5);

    auto preview = make(Placement::recording, true);
    preview->showRecording("Screen", true, false, false);
    panelOf(*preview).drag({10, 10});
    EXPECT_EQ(defaults.value(RecordingIndicator::originKey), Json("{412.5, 600}"));
}

TEST_F(RecordingIndicatorTest, theDictationPillSitsSixPointsUnderTheRecordingPillOrOverItAtTheBottom) {
    struct Case {
        const char* name;
        IndicatorPoint recordingOrigin;
        double dictationY;
    };
    const Case cases[] = {
        {"under it", {300, 500}, 550},
        {"over it at the foot of the screen", {300, 1000}, 950},
    };
    for (const auto& c : cases) {
        defaults.set(RecordingIndicator::originKey,
                     Json("{" + std::to_string(int(c.recordingOrigin.x)) + ", " +
                          std::to_string(int(c.recordingOrigin.y)) + "}"));
        auto recording = make(Placement::recording);
        auto dictation = make(Placement::dictation);
        recording->showRecording("Screen", true, false, false);
        startDictation(*dictation);
        const auto frame = dictation->panel()->frame();
        EXPECT_EQ(frame.x, c.recordingOrigin.x) << c.name;
        EXPECT_EQ(frame.y, c.dictationY) << c.name;
        // The bodies are 44 high, 14 inside their panels: 6 points between them.
        const double recordingBodyTop = c.recordingOrigin.y + 14;
        const double dictationBodyTop = frame.y + 14;
        EXPECT_EQ(std::abs(recordingBodyTop - dictationBodyTop) - 44, 6) << c.name;
    }
}

TEST_F(RecordingIndicatorTest, draggingTheRecordingPillMovesAVisibleDictationPillAlong) {
    auto recording = make(Placement::recording);
    auto dictation = make(Placement::dictation);
    recording->showRecording("Screen", true, false, false);
    startDictation(*dictation);
    panelOf(*recording).drag({800, 300});
    EXPECT_EQ(dictation->panel()->frame(), (IndicatorRect{800, 350, 520, 72}));
    EXPECT_EQ(fakes.surfaces.recordingPillFrame, (IndicatorRect{800, 300, 520, 72}));

    recording->hide();
    queue.advanceBy(1s);
    EXPECT_FALSE(fakes.surfaces.recordingPillFrame) << "no recording pill, nothing to sit beside";
    dictation->hide();
    queue.advanceBy(1s);
    startDictation(*dictation);
    EXPECT_EQ(dictation->panel()->frame().y, 300) << "the recording pill's remembered place";
}

TEST_F(RecordingIndicatorTest, thePillsPressesCallTheirCallbacks) {
    auto indicator = make(Placement::recording);
    std::vector<std::string> calls;
    indicator->onStop = [&] { calls.push_back("stop"); };
    indicator->onCopy = [&] { calls.push_back("copy"); };
    indicator->onReveal = [&] { calls.push_back("reveal"); };
    indicator->onAcceptOffer = [&] { calls.push_back("accept"); };
    indicator->onDismissOffer = [&] { calls.push_back("dismiss"); };
    indicator->model.setMode(Mode::saved("0:05", std::nullopt));
    indicator->pressCopy();
    indicator->pressReveal();
    indicator->noticeActions = RecordingIndicator::NoticeActions{.copy = [&] { calls.push_back("notice copy"); },
                                                                 .show = [&] { calls.push_back("notice show"); }};
    indicator->model.setMode(Mode::notice("Summary ready", "Copy summary"));
    indicator->pressCopy();
    indicator->pressReveal();
    indicator->showRecording("Screen", true, false, false);
    indicator->pressStop();
    EXPECT_TRUE(indicator->visible()) << "stop leaves hiding to the owner";
    indicator->showOffer("Zoom");
    indicator->pressAccept();
    EXPECT_FALSE(indicator->visible());
    indicator->showOffer("Zoom");
    indicator->pressDismiss();
    EXPECT_EQ(calls, (std::vector<std::string>{"copy", "reveal", "notice copy", "notice show", "stop", "accept",
                                               "dismiss"}));
}

TEST_F(RecordingIndicatorTest, anIndicatorThatIsGoneLetsItsTimersDoNothing) {
    int dismissed = 0;
    {
        auto indicator = make(Placement::dictation);
        indicator->onDismissOffer = [&] { ++dismissed; };
        indicator->showOffer("Zoom");
        startDictation(*indicator);
        indicator->dictationLevel(0.1F, 1);
    }
    EXPECT_EQ(fakes.surfaces.dictationIndicator, nullptr);
    queue.advanceBy(200s);
    EXPECT_EQ(dismissed, 0);
}

} // namespace
} // namespace tovrin
