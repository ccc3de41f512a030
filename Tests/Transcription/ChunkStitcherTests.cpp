#include "OrvelCore/Transcription/ChunkStitcher.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Window = ChunkStitcher::Window;
using Segments = ChunkStitcher::Segments;

RecordingTranscript::Segment segment(double start, double end, std::string text) {
    return {start, end, std::move(text), std::nullopt};
}

TEST(ChunkStitcher, windows_wait_for_enough_new_audio) {
    struct Case {
        const char* name;
        double committedEnd;
        std::optional<double> lastWindowEnd;
        double step;
        double available;
        bool final;
        std::optional<Window> expected;
    };
    const Case cases[] = {
        {"fresh, too little", 0, std::nullopt, 25, 24.9, false, std::nullopt},
        {"fresh, enough", 0, std::nullopt, 25, 25.0, false, Window{0, 25}},
        {"retry wait", 23, 25.0, 25, 47.9, false, std::nullopt},
        {"after the retry wait", 23, 25.0, 25, 48.0, false, Window{22, 48}},
        {"eager, within the retry wait", 0, 10.0, 10, 11.0, false, std::nullopt},
        {"eager, still within", 0, 10.0, 10, 13.9, false, std::nullopt},
        {"eager, after it", 0, 10.0, 10, 14.0, false, Window{0, 14}},
        {"a full window skips the wait", 0, 29.0, 25, 31.0, false, Window{0, 30}},
        {"final, 0.05 left", 0, std::nullopt, 25, 0.05, true, std::nullopt},
        {"final, 0.06 left", 0, std::nullopt, 25, 0.06, true, Window{0, 0.06}},
        {"final after a commit", 10, std::nullopt, 25, 10.5, true, Window{9, 10.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkStitcher stitcher;
        stitcher.step = c.step;
        stitcher.committedEnd = c.committedEnd;
        stitcher.lastWindowEnd = c.lastWindowEnd;
        const auto window = stitcher.nextWindow(c.available, c.final);
        ASSERT_EQ(window.has_value(), c.expected.has_value());
        if (window) {
            EXPECT_NEAR(window->lower, c.expected->lower, 1e-9);
            EXPECT_NEAR(window->upper, c.expected->upper, 1e-9);
        }
    }
}

TEST(ChunkStitcher, windows_commit_what_ends_before_the_holdback) {
    struct Case {
        const char* name;
        Segments segments;
        Window window;
        bool voiceInGap;
        std::vector<std::string> committed;
        double committedEnd;
    };
    const Case cases[] = {
        {"silence after the last commit moves the end",
         {segment(0, 10, "one"), segment(10.5, 22.5, "two"), segment(23.5, 24, "three")},
         {0, 25},
         false,
         {"one", "two"},
         23.0},
        {"voice after the last commit keeps it",
         {segment(0, 10, "one"), segment(10.5, 22.5, "two"), segment(23.5, 24, "three")},
         {0, 25},
         true,
         {"one", "two"},
         22.5},
        {"a full window commits its only segment", {segment(3, 29.5, "long")}, {0, 30}, true, {"long"}, 29.5},
        {"a full window keeps its last segment back",
         {segment(3, 28.5, "first"), segment(28.6, 29.5, "second")},
         {0, 30},
         true,
         {"first"},
         28.5},
        {"an empty full window moves over silence", {}, {0, 30}, false, {}, 28.0},
        {"an empty full window moves over voice", {}, {0, 30}, true, {}, 28.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkStitcher stitcher;
        const auto added = stitcher.add(c.segments, c.window, false, [&](double, double) { return c.voiceInGap; });
        std::vector<std::string> texts;
        for (const auto& item : added)
            texts.push_back(item.text);
        EXPECT_EQ(texts, c.committed);
        EXPECT_EQ(stitcher.segments, added);
        EXPECT_DOUBLE_EQ(stitcher.committedEnd, c.committedEnd);
        EXPECT_EQ(stitcher.lastWindowEnd, c.window.upper);
    }
}

TEST(ChunkStitcher, an_overlapping_window_skips_covered_text_and_trims_repeats) {
    for (const bool voice : {true, false}) {
        SCOPED_TRACE(voice);
        ChunkStitcher stitcher;
        stitcher.segments = {segment(20.0, 22.9, "we will ship the release")};
        stitcher.committedEnd = 23;
        const auto added = stitcher.add({segment(22.0, 22.8, "release"), segment(22.5, 30.0, "the release is late")},
                                        {22, 48}, false, [&](double from, double to) {
                                            EXPECT_DOUBLE_EQ(from, 30.0);
                                            EXPECT_DOUBLE_EQ(to, 46.0);
                                            return voice;
                                        });
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0], segment(22.9, 30.0, "is late"));
        EXPECT_DOUBLE_EQ(stitcher.committedEnd, voice ? 30.0 : 46.0);
    }
}

// A segment the committed text already covers, give or take the 0.1 s by which two windows'
// timestamps of the same words differ, is not committed again.
TEST(ChunkStitcher, a_segment_ending_just_past_the_committed_end_counts_as_covered) {
    struct Case {
        const char* name;
        double start;
        double end;
        bool committed;
    };
    const Case cases[] = {
        {"ends 0.05 s past", 22.0, 23.05, false},
        {"ends 0.1 s past", 22.0, 23.1, false},
        {"ends 0.2 s past", 22.0, 23.2, true},
        {"starts at the committed end", 23.0, 23.05, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkStitcher stitcher;
        stitcher.segments = {segment(20.0, 22.9, "we will ship")};
        stitcher.committedEnd = 23;
        const auto added = stitcher.add({segment(c.start, c.end, "tomorrow")}, {22, 48}, false);
        EXPECT_EQ(added.size(), c.committed ? 1u : 0u);
    }
}

TEST(ChunkStitcher, the_last_window_commits_everything_up_to_its_end) {
    ChunkStitcher stitcher;
    const auto added = stitcher.add({segment(5, 9.9, "b"), segment(1, 2, "a"), segment(9, 12, "c")}, {0, 10}, true);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].text, "a");
    EXPECT_EQ(added[2], segment(9.9, 10, "c")) << "clamped to the window, starting after the previous end";
    EXPECT_DOUBLE_EQ(stitcher.committedEnd, 10);
}

TEST(ChunkStitcher, repeated_words_are_dropped_from_the_start) {
    struct Case {
        const char* name;
        const char* preceding;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"two words", "we should ship the release on Friday,", "On Friday we will talk", "we will talk"},
        {"one long word", "the budget", "Budget is approved", "is approved"},
        {"one short word stays", "we saw the", "the end", "the end"},
        {"offset one", "we will ship the release", "um the release is late", "is late"},
        {"accents and prefixes", "at the café roadmap", "cafe road  ahead", "ahead"},
        {"on is not one", "we have one", "on we go", "on we go"},
        {"lower case, not case folding", "die Straße", "strasse hier", "strasse hier"},
        {"capitals with accents", "über alles", "ÜBER alles hinaus", "hinaus"},
        {"everything repeated", "ship the release", "the release", ""},
        {"nothing before", "", "hello there", "hello there"},
        {"unchanged text is not re-joined", "other words", "keep  its  blanks", "keep  its  blanks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChunkStitcher::dropRepeated(c.text, c.preceding), c.expected);
    }
}

TEST(ChunkStitcher, a_fully_repeated_text_is_not_committed) {
    ChunkStitcher stitcher;
    stitcher.segments = {segment(0, 5, "ship the release")};
    stitcher.committedEnd = 5;
    const auto added = stitcher.add({segment(5.5, 6, "the release"), segment(6.5, 7, "tomorrow")}, {4, 30}, false);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].text, "tomorrow") << "the next candidate is treated as the first";
}

TEST(ChunkStitcher, final_segments_are_appended_in_order) {
    ChunkStitcher stitcher;
    stitcher.append({segment(3, 4, "world"), segment(0, 1, ""), segment(1, 2, "hello")});
    ASSERT_EQ(stitcher.segments.size(), 2u);
    EXPECT_EQ(stitcher.segments[0].text, "hello");
    EXPECT_DOUBLE_EQ(stitcher.committedEnd, 4);
    EXPECT_EQ(stitcher.lastWindowEnd, std::nullopt);
}

} // namespace
} // namespace tovrin
