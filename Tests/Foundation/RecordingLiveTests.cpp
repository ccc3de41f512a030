#include "OrvelCore/Foundation/RecordingLive.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/Localization.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Step = RecordingLive::Step;
using Segment = TranscriptSegment;

Segment segment(double start, std::string text) {
    return {.start = start, .end = start + 1, .text = std::move(text)};
}

std::vector<double> startsOf(const std::vector<Segment>& segments) {
    std::vector<double> starts;
    for (const auto& item : segments)
        starts.push_back(item.start);
    return starts;
}

class RecordingLiveTest : public ::testing::Test {
protected:
    RecordingLiveTest() {
        queue.setNow(*parseISO8601("2026-01-01T10:00:00Z"));
        subscription = live.changed.connect([this] { ++changes; });
    }

    ManualMainQueue queue;
    RecordingLive live{queue};
    int changes = 0;
    Connection subscription;
};

TEST_F(RecordingLiveTest, StartsEmpty) {
    RecordingLive fresh(queue);
    EXPECT_FALSE(fresh.id());
    EXPECT_FALSE(fresh.step());
    EXPECT_EQ(fresh.since(), queue.now());
    EXPECT_TRUE(fresh.segments().empty());
    EXPECT_TRUE(fresh.summary().empty());
    EXPECT_FALSE(fresh.reviewStatus());
    EXPECT_FALSE(fresh.preparing());
    EXPECT_TRUE(fresh.improving().empty());
    EXPECT_FALSE(fresh.ticker());
}

TEST_F(RecordingLiveTest, BeginOfAnotherRecordingStartsItsLiveStateAfresh) {
    live.begin("r1", Step::transcribing);
    live.addSegments({segment(0, "hello")}, "r1");
    live.setEarlyNotes("early", "r1");
    live.setReviewStatus(2, "r1");

    queue.advanceBy(5s);
    live.begin("r1", Step::summarizing);
    EXPECT_EQ(live.segments().size(), 1u) << "the same recording keeps its segments";
    EXPECT_EQ(live.summary(), "early");
    EXPECT_FALSE(live.reviewStatus());
    EXPECT_EQ(live.since(), queue.now());
    EXPECT_EQ(live.stepOf("r1"), Step::summarizing);

    queue.advanceBy(5s);
    live.begin("r2", Step::saving);
    EXPECT_EQ(live.id(), "r2");
    EXPECT_EQ(live.step(), Step::saving);
    EXPECT_TRUE(live.segments().empty());
    EXPECT_TRUE(live.summary().empty());
    EXPECT_EQ(live.since(), queue.now());
    EXPECT_EQ(live.stepOf("r1"), std::nullopt);
    EXPECT_EQ(changes, 6);
}

TEST_F(RecordingLiveTest, EndClearsOnlyTheShownRecording) {
    live.begin("r1", Step::transcribing);
    live.addSegments({segment(0, "hello")}, "r1");
    live.setReviewStatus(1, "r1");
    live.setPreparation(RecordingLive::Preparation{.since = queue.now()});
    live.setImproving("r0", true);
    const int before = changes;

    live.end("r2");
    EXPECT_EQ(changes, before);
    EXPECT_EQ(live.id(), "r1");

    live.end("r1");
    EXPECT_EQ(changes, before + 1);
    EXPECT_FALSE(live.id());
    EXPECT_FALSE(live.step());
    EXPECT_TRUE(live.segments().empty());
    EXPECT_TRUE(live.summary().empty());
    EXPECT_FALSE(live.reviewStatus());
    EXPECT_TRUE(live.preparing()) << "model preparation is not the recording's";
    EXPECT_EQ(live.improving(), std::set<std::string>{"r0"});
}

TEST_F(RecordingLiveTest, AddSegmentsMergesWithoutDuplicatesInOrderOfStart) {
    live.begin("r1", Step::transcribing);
    live.addSegments({segment(4, "d"), segment(1, "b")}, "r1");
    live.addSegments({segment(1, "b"), segment(0, "a"), segment(2, "c"), segment(2, "c")}, "r1");
    EXPECT_EQ(startsOf(live.segments()), (std::vector<double>{0, 1, 2, 4}));

    const int before = changes;
    live.addSegments({segment(1, "b")}, "r1");
    live.addSegments({segment(9, "other")}, "r2");
    live.addSegments({}, "r1");
    EXPECT_EQ(changes, before) << "nothing new, nothing published";
    EXPECT_EQ(live.segments().size(), 4u);

    Segment revised = segment(1, "b");
    revised.speaker = "Speaker 2";
    live.addSegments({revised}, "r1");
    EXPECT_EQ(startsOf(live.segments()), (std::vector<double>{0, 1, 1, 2, 4}));
}

TEST_F(RecordingLiveTest, SegmentsOfNoShownRecordingAreIgnored) {
    live.addSegments({segment(0, "a")}, "r1");
    EXPECT_TRUE(live.segments().empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(RecordingLiveTest, EarlyNotesShowOnlyWhileSavingOrTranscribing) {
    struct Case {
        const char* name;
        Step step;
        const char* id;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"saving", Step::saving, "r1", "Notes", "Notes"},
        {"transcribing", Step::transcribing, "r1", "Notes", "Notes"},
        {"summarizing", Step::summarizing, "r1", "Notes", "previous"},
        {"another recording", Step::transcribing, "r2", "Notes", "previous"},
        {"empty", Step::transcribing, "r1", "", "previous"},
        {"only a fence", Step::transcribing, "r1", "```markdown\n```", "previous"},
        {"fenced", Step::saving, "r1", "```markdown\n# Notes\n- one\n```\n", "# Notes\n- one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLive state(queue);
        state.begin("r1", Step::summarizing);
        state.setSummary("previous", "r1");
        state.begin("r1", c.step);
        state.setEarlyNotes(c.text, c.id);
        EXPECT_EQ(state.summary(), c.expected);
    }
}

TEST_F(RecordingLiveTest, StreamedNotesShowOnlyWhileSummarizingWithoutTheirFence) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", "# Notes\n", "# Notes\n"},
        {"opening fence still alone", "```mark", ""},
        {"opening fence, closing not yet", "```markdown\n# Notes\n- one", "# Notes\n- one"},
        {"whole fence", "  ```markdown\n# Notes\n```  ", "# Notes"},
        {"bare fence", "```\ntext\n```", "text"},
        {"longer fence", "````md\ntext\n````", "text"},
        {"fence inside the notes stays", "# Notes\n```\ncode\n```", "# Notes\n```\ncode\n```"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        live.begin("r1", Step::summarizing);
        live.setSummary(c.text, "r1");
        EXPECT_EQ(live.summary(), c.expected);
    }
    live.begin("r1", Step::transcribing);
    live.setSummary("late", "r1");
    EXPECT_NE(live.summary(), "late");
}

TEST_F(RecordingLiveTest, ReviewStatusCountsThePasses) {
    live.begin("r1", Step::summarizing);
    live.setReviewStatus(3, "r1");
    EXPECT_EQ(live.reviewStatus(), "Reviewing the recording sources: 3 evidence passes and one final summary.");
    live.setReviewStatus(1, "r2");
    EXPECT_EQ(live.reviewStatus(), "Reviewing the recording sources: 3 evidence passes and one final summary.");
    live.setReviewStatus(0, "r1");
    EXPECT_FALSE(live.reviewStatus());
    live.setReviewStatus(-1, "r1");
    EXPECT_FALSE(live.reviewStatus());
}

TEST_F(RecordingLiveTest, PreparationAndImprovingPublishOnlyChanges) {
    const RecordingLive::Preparation preparation{.since = queue.now(), .lastCompile = 12.5};
    live.setPreparation(preparation);
    live.setPreparation(preparation);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(live.preparing(), preparation);
    live.setPreparation(std::nullopt);
    EXPECT_EQ(changes, 2);

    live.setImproving("r1", true);
    live.setImproving("r1", true);
    live.setImproving("r2", false);
    EXPECT_EQ(changes, 3);
    live.setImproving("r1", false);
    EXPECT_TRUE(live.improving().empty());
    EXPECT_EQ(changes, 4);
}

TEST_F(RecordingLiveTest, TickerIsTheTailOfTheLiveTextStartingWithAWord) {
    auto repeated = [](std::string_view unit, int count) {
        std::string text;
        for (int index = 0; index < count; ++index)
            text += unit;
        return text;
    };
    const std::string words320 = repeated("words ", 54).substr(0, 320); // "words words … wo"
    const std::string acute = "e\xCC\x81";                              // e + combining accent: one character
    const std::string precomposed = "\xC3\xA9";                         // é in two bytes
    struct Case {
        const char* name;
        Step step;
        std::vector<std::string> segmentTexts;
        std::string summary;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"joined segments", Step::transcribing, {" Hello", "there ", "", "friend"}, "", "Hello there friend"},
        {"saving uses segments", Step::saving, {"one"}, "notes", "one"},
        {"summarizing uses notes", Step::summarizing, {"one"}, "  # Notes\n- a  \n", "# Notes\n- a"},
        {"no text", Step::transcribing, {}, "notes", std::nullopt},
        {"only white space", Step::summarizing, {}, " \n\t ", std::nullopt},
        {"exactly 320 characters", Step::summarizing, {}, words320, words320},
        {"321 characters", Step::summarizing, {}, "x" + words320, words320.substr(6)},
        {"no space in the tail", Step::summarizing, {}, std::string(400, 'a'), std::string(320, 'a')},
        {"line break",
         Step::summarizing,
         {},
         std::string(100, 'b') + "\n" + std::string(300, 'c'),
         std::string(300, 'c')},
        {"characters, not bytes",
         Step::summarizing,
         {},
         "ab " + repeated(precomposed, 318),
         repeated(precomposed, 318)},
        {"a character with its accent", Step::summarizing, {}, "start " + repeated(acute, 315), repeated(acute, 315)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLive state(queue);
        state.begin("r1", Step::transcribing);
        std::vector<Segment> segments;
        for (std::size_t index = 0; index < c.segmentTexts.size(); ++index)
            segments.push_back(segment(static_cast<double>(index), c.segmentTexts[index]));
        state.addSegments(segments, "r1");
        state.begin("r1", Step::summarizing);
        state.setSummary(c.summary, "r1");
        state.begin("r1", c.step);
        EXPECT_EQ(state.ticker(), c.expected);
    }
}

TEST_F(RecordingLiveTest, TickerIsNoneWithoutAStep) {
    live.begin("r1", Step::transcribing);
    live.addSegments({segment(0, "hello")}, "r1");
    live.end("r1");
    EXPECT_FALSE(live.ticker());
}

} // namespace
} // namespace tovrin
