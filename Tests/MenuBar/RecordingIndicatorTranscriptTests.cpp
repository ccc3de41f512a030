#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelCore/Transcription/LiveMeeting.hpp"
#include "Support/FakeIndicatorPanel.hpp"
#include "Support/ManualMainQueue.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using Placement = RecordingIndicator::Placement;

class EagerSession final : public LiveMeeting::Session {
public:
    std::vector<RecordingTranscript::Segment> segments() const override { return {}; }
    double committedEnd() const override { return 0; }
    const AudioTimeline& timeline() const override { return audio; }
    void setEager(bool value) override { eagerCalls.push_back(value); }

    AudioTimeline audio;
    std::vector<bool> eagerCalls; // every change of the transcription's step, in order
};

// A visible recording pill on one screen, with fake panels.
struct TranscriptRig {
    TranscriptRig() {
        fakes.layout.screenList = {{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}}};
        indicator = std::make_unique<RecordingIndicator>(
            Placement::recording, false,
            RecordingIndicator::Environment{
                .mainQueue = queue, .clock = queue, .defaults = defaults, .surfaces = fakes.surfaces});
        indicator->showRecording("Entire screen", true, false, false);
        queue.advanceBy(200ms);
    }
    std::shared_ptr<LiveMeeting> makeMeeting(const std::string& id) {
        return std::make_shared<LiveMeeting>(LiveMeeting::Services{queue, queue}, id, session, nullptr,
                                             std::vector<std::string>{});
    }
    bool open() const {
        return !fakes.transcriptPanels.empty() && fakes.transcriptPanels.front()->isVisible();
    }

    ManualMainQueue queue;
    UserDefaults defaults;
    FakeIndicatorSurfaces fakes;
    std::shared_ptr<EagerSession> session = std::make_shared<EagerSession>();
    std::unique_ptr<RecordingIndicator> indicator;
};

class RecordingIndicatorTranscript : public ::testing::Test, public TranscriptRig {};

TEST_F(RecordingIndicatorTranscript, hoverOpensAfterAQuarterSecondAndClosesAfterFourTenths) {
    struct Step {
        const char* what;
        std::function<void(RecordingIndicator&, FakeIndicatorSurfaces&)> act;
        std::chrono::milliseconds wait;
        bool open;
    };
    const auto pill = [](bool inside) {
        return [inside](RecordingIndicator& i, FakeIndicatorSurfaces&) { i.transcriptHover(inside); };
    };
    const auto panel = [](bool inside) {
        return [inside](RecordingIndicator&, FakeIndicatorSurfaces& f) { f.transcriptPanels.front()->onHover(inside); };
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a passing pointer opens nothing", {{"enter", pill(true), 249ms, false}, {"leave", pill(false), 1s, false}}},
        {"a resting pointer opens it, leaving closes it",
         {{"enter", pill(true), 250ms, true}, {"leave", pill(false), 399ms, true}, {"", pill(false), 1ms, true},
          {"gone", pill(false), 400ms, false}}},
        {"crossing onto the panel keeps it open",
         {{"enter", pill(true), 250ms, true},
          {"leave the pill", pill(false), 200ms, true},
          {"onto the panel", panel(true), 1s, true},
          {"off the panel", panel(false), 400ms, false}}},
    };
    for (const auto& c : cases) {
        TranscriptRig fixture;
        fixture.indicator->setLiveMeeting(fixture.makeMeeting("m"));
        for (const auto& step : c.steps) {
            step.act(*fixture.indicator, fixture.fakes);
            fixture.queue.advanceBy(step.wait);
            EXPECT_EQ(fixture.open(), step.open) << c.name << ": " << step.what;
        }
    }
}

TEST_F(RecordingIndicatorTranscript, aPinStaysOpenUntilTheSecondPressOrAHide) {
    indicator->setLiveMeeting(makeMeeting("m"));
    indicator->transcriptToggle();
    EXPECT_TRUE(open()) << "a press opens at once";
    EXPECT_TRUE(indicator->model.transcriptOpen);
    indicator->transcriptHover(true);
    indicator->transcriptHover(false);
    queue.advanceBy(1s);
    EXPECT_TRUE(open()) << "the pointer leaving does not close a pinned panel";
    indicator->transcriptToggle();
    EXPECT_FALSE(open()) << "a second press closes at once";
    EXPECT_FALSE(indicator->model.transcriptOpen);

    indicator->transcriptToggle();
    indicator->hide(2s);
    queue.advanceBy(2s);
    EXPECT_FALSE(open()) << "hiding the pill closes it";
    EXPECT_FALSE(indicator->transcriptPinned());
}

TEST_F(RecordingIndicatorTranscript, withoutAMeetingOrAVisiblePillNothingOpens) {
    indicator->transcriptToggle();
    indicator->transcriptHover(true);
    queue.advanceBy(1s);
    EXPECT_TRUE(fakes.transcriptPanels.empty());
    EXPECT_FALSE(indicator->model.transcriptAvailable);

    indicator->setLiveMeeting(makeMeeting("m"));
    EXPECT_TRUE(indicator->model.transcriptAvailable);
    indicator->hide();
    queue.advanceBy(1s);
    indicator->showTranscript();
    EXPECT_TRUE(fakes.transcriptPanels.empty()) << "the pill is hidden";
}

TEST_F(RecordingIndicatorTranscript, watchingFollowsThePanelOnceAPeriod) {
    indicator->setLiveMeeting(makeMeeting("m"));
    indicator->transcriptToggle();
    indicator->showTranscript(); // already open: the step stays
    EXPECT_EQ(session->eagerCalls, std::vector<bool>{true});
    EXPECT_TRUE(indicator->liveMeeting()->watching());
    indicator->transcriptToggle();
    indicator->closeTranscript(); // already closed
    EXPECT_EQ(session->eagerCalls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(indicator->liveMeeting()->watching());
}

TEST_F(RecordingIndicatorTranscript, anotherMeetingClosesTheTranscriptTheSameOneKeepsIt) {
    const auto first = makeMeeting("first");
    indicator->setLiveMeeting(first);
    indicator->transcriptToggle();
    indicator->setLiveMeeting(first);
    EXPECT_TRUE(open()) << "the same meeting";
    indicator->setLiveMeeting(makeMeeting("second"));
    EXPECT_FALSE(open()) << "another meeting";
    EXPECT_FALSE(first->watching());
    indicator->transcriptToggle();
    ASSERT_EQ(fakes.transcriptPanels.size(), 1u) << "the panel is made once and reused";
    EXPECT_EQ(fakes.transcriptPanels.front()->hosted.back()->id(), "second");
    indicator->setLiveMeeting(nullptr);
    EXPECT_FALSE(open());
    EXPECT_FALSE(indicator->model.transcriptAvailable);
}

TEST_F(RecordingIndicatorTranscript, aDictationIndicatorNeverTakesAMeeting) {
    RecordingIndicator dictation(Placement::dictation, false,
                                 {.mainQueue = queue, .clock = queue, .defaults = defaults, .surfaces = fakes.surfaces});
    dictation.setLiveMeeting(makeMeeting("m"));
    EXPECT_EQ(dictation.liveMeeting(), nullptr);
    EXPECT_FALSE(dictation.model.transcriptAvailable);
}

TEST(RecordingIndicatorTranscriptPlacement, aboveThePillBelowNearTheTopAndEightPointsInside) {
    const IndicatorRect visible{0, 32, 1920, 1048};
    struct Case {
        const char* name;
        IndicatorRect pill;
        std::optional<IndicatorRect> screen;
        IndicatorPoint origin;
    };
    const Case cases[] = {
        // The pill's body is 44 points in the middle of its 72-point panel.
        {"above, centred", {700, 600, 520, 72}, visible, {780, 636 - 28 - 300}},
        {"near the top it goes below", {700, 40, 520, 72}, visible, {780, 76 + 28}},
        {"near the left edge", {-200, 600, 520, 72}, visible, {8, 308}},
        {"near the right edge", {1700, 600, 520, 72}, visible, {1920 - 368, 308}},
        {"no screen at all", {-200, 10, 520, 72}, std::nullopt, {-120, 46 - 328}},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordingIndicator::transcriptOrigin(c.pill, c.screen), c.origin) << c.name;
}

TEST_F(RecordingIndicatorTranscript, thePanelFollowsAMovedPill) {
    indicator->setLiveMeeting(makeMeeting("m"));
    indicator->transcriptToggle();
    auto& pill = *fakes.panels.front();
    pill.drag({300, 500});
    EXPECT_EQ(fakes.transcriptPanels.front()->frame().x, 300 + 260 - 180);
    EXPECT_EQ(fakes.transcriptPanels.front()->frame().y, 536 - 28 - 300);
}

} // namespace
} // namespace tovrin
