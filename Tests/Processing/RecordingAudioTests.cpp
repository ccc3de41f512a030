#include "OrvelCore/Processing/RecordingAudio.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "Support/FakeMediaReader.hpp"
#include "Support/LogCapture.hpp"

namespace tovrin {
namespace {

using Buffer = FakeMediaReader::Buffer;

std::vector<float> ones(std::size_t count, float value = 1.0f) {
    return std::vector<float>(count, value);
}

class RecordingAudioTest : public testing::Test {
protected:
    FakeMediaReader reader;
    RecordingAudio audio{reader};
    const std::filesystem::path file = "/recordings/a/Tovrin.mp4";

    void tracks(std::vector<FakeMediaReader::Track> audioTracks) { reader.files[file].audio = std::move(audioTracks); }
};

TEST_F(RecordingAudioTest, givesNothingForAFileWithoutAudio) {
    tracks({});
    EXPECT_TRUE(audio.samples(file).empty());
    EXPECT_TRUE(audio.trackSamples(file).empty());
}

TEST_F(RecordingAudioTest, laysTrackBuffersOnTheTimeline) {
    struct Case {
        const char* name;
        std::vector<Buffer> buffers;
        std::size_t expectedSize;
        std::size_t zerosBeforeSecond; // where the second buffer's ones begin
    };
    const Case cases[] = {
        {"a first buffer at 2.0 s", {{ones(10), 2.0}}, 32010, 32000},
        {"80 samples late: appended", {{ones(100), 0.0}, {ones(10), 180.0 / 16000}}, 110, 100},
        {"81 samples late: silence first", {{ones(100), 0.0}, {ones(10), 181.0 / 16000}}, 191, 181},
        {"100 samples early: cut back", {{ones(300), 0.0}, {ones(10), 200.0 / 16000}}, 210, 200},
        {"80 samples early: appended", {{ones(300), 0.0}, {ones(10), 220.0 / 16000}}, 310, 300},
        {"no time: appended", {{ones(100), 0.0}, {ones(10), std::nullopt}}, 110, 100},
        {"a negative time counts as 0", {{ones(10), -1.0}}, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Buffer> buffers = c.buffers;
        for (float& sample : buffers.back().samples)
            sample = 2.0f;
        tracks({{buffers, std::nullopt}});
        const auto arrays = audio.trackSamples(file);
        ASSERT_EQ(arrays.size(), 1u);
        ASSERT_EQ(arrays[0].size(), c.expectedSize);
        EXPECT_EQ(arrays[0][c.zerosBeforeSecond], 2.0f);
        if (c.zerosBeforeSecond > 0) {
            EXPECT_NE(arrays[0][c.zerosBeforeSecond - 1], 2.0f);
        }
    }
}

TEST_F(RecordingAudioTest, readsOneTrackAsDelivered) {
    tracks({{{{ones(10), 2.0}, {ones(5, 0.5f), 0.0}}, std::nullopt}});
    std::vector<float> expected = ones(10);
    expected.insert(expected.end(), 5, 0.5f);
    EXPECT_EQ(audio.samples(file), expected);
}

TEST_F(RecordingAudioTest, mixesSeveralTracksOnTheTimeline) {
    tracks({{{{ones(102, 0.25f), 0.0}}, std::nullopt}, {{{ones(4, 0.5f), 100.0 / 16000}}, std::nullopt}});
    std::vector<float> expected = ones(100, 0.25f);
    expected.insert(expected.end(), {0.75f, 0.75f, 0.5f, 0.5f});
    EXPECT_EQ(audio.samples(file), expected);
}

TEST_F(RecordingAudioTest, failsWithoutPartialResults) {
    tracks({{{{ones(10), 0.0}, {ones(10), 10.0 / 16000}}, 1}});
    EXPECT_THROW(audio.trackSamples(file), MediaReaderError);
    EXPECT_THROW(audio.samples(file), MediaReaderError);

    tracks({{{{ones(10), 0.0}}, std::nullopt}, {{{ones(10), 0.0}}, 0}});
    EXPECT_THROW(audio.trackSamples(file), MediaReaderError);

    reader.files[file].unreadable = true;
    EXPECT_THROW(audio.samples(file), MediaReaderError);
}

TEST_F(RecordingAudioTest, speechAudioDecodesTheFileAgainAtEachPassAndMixesAsTheWholeReadDoes) {
    struct Case {
        const char* name;
        std::vector<FakeMediaReader::Track> tracks;
        int readsPerPass; // of the file, after the first pass
    };
    const Case cases[] = {
        {"one track", {{{{ones(10), 0.0}, {ones(5, 0.5f), 10.0 / 16000}}, std::nullopt}}, 1},
        {"two tracks", {{{{ones(102, 0.25f), 0.0}}, std::nullopt}, {{{ones(4, 0.5f), 100.0 / 16000}}, std::nullopt}}, 2},
        // Longer than the blocks the tracks are mixed in, with a gap and a step back in the second.
        {"two long tracks",
         {{{{ones(80000, 0.25f), 0.0}}, std::nullopt},
          {{{ones(16000, 0.5f), 0.0}, {ones(16000, 0.125f), 3.0}, {ones(20000, 0.75f), 3.5}}, std::nullopt}},
         2},
        {"three tracks, one of them empty",
         {{{{ones(40000, 0.25f), 0.0}}, std::nullopt}, {{}, std::nullopt}, {{{ones(100, 0.5f), 2.0}}, std::nullopt}},
         3},
        {"no tracks", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracks(c.tracks);
        const std::vector<float> whole = audio.samples(file);
        const auto passes = audio.speechAudio(file);
        EXPECT_EQ(passes->whole(), whole);
        const int before = reader.audioReads;
        EXPECT_EQ(passes->whole(), whole);
        EXPECT_EQ(reader.audioReads - before, c.readsPerPass);
    }

    // A pass told to stop gets no more buffers; a failed read fails the pass.
    const std::vector<FakeMediaReader::Track> stopped[] = {
        {{{{ones(10), 0.0}, {ones(10), 10.0 / 16000}}, std::nullopt}},
        {{{{ones(50000), 0.0}}, std::nullopt}, {{{ones(50000), 0.0}}, std::nullopt}},
    };
    for (const auto& stoppedTracks : stopped) {
        tracks(stoppedTracks);
        int buffers = 0;
        audio.speechAudio(file)->read([&buffers](std::span<const float>) { return ++buffers < 1; });
        EXPECT_EQ(buffers, 1);
    }
    const std::vector<FakeMediaReader::Track> failing[] = {
        {{{{ones(10), 0.0}, {ones(10), 10.0 / 16000}}, 1}},
        {{{{ones(50000), 0.0}}, std::nullopt}, {{{ones(10), 0.0}, {ones(10), 10.0 / 16000}}, 1}},
    };
    for (const auto& failingTracks : failing) {
        tracks(failingTracks);
        EXPECT_THROW(audio.speechAudio(file)->whole(), MediaReaderError);
    }
}

TEST_F(RecordingAudioTest, readsATrackBufferByBufferAsTheWholeArrays) {
    std::vector<float> rising(40000);
    for (std::size_t index = 0; index < rising.size(); ++index)
        rising[index] = float(index) / 40000;
    const std::vector<FakeMediaReader::Track> cases[] = {
        {},
        {{{}, std::nullopt}},
        {{{{ones(10), 2.0}}, std::nullopt}},
        // Gaps, steps back within the second still held, buffers without a time.
        {{{{rising, 0.0},
           {ones(20000, 0.5f), 2.0},
           {ones(16000, 0.25f), 3.5},
           {ones(300, 0.75f), std::nullopt},
           {ones(5000, 0.125f), 4.6},
           {ones(100), 10.0}},
          std::nullopt},
         {{{ones(100, 0.5f), 1.0}, {rising, 1.0 + 100.0 / 16000}}, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size()) + " tracks");
        tracks(c);
        const auto whole = audio.trackSamples(file);
        ASSERT_EQ(whole.size(), c.size());
        for (std::size_t track = 0; track < whole.size(); ++track) {
            std::vector<float> gathered;
            std::size_t largest = 0;
            audio.readTrack(file, track, [&](std::span<const float> buffer) {
                gathered.insert(gathered.end(), buffer.begin(), buffer.end());
                largest = std::max(largest, buffer.size());
            });
            EXPECT_EQ(gathered, whole[track]);
            EXPECT_LE(largest, 40000u + 32000u); // a buffer and what it settles; a gap a second at a time
        }
    }

    tracks({{{{ones(40000), 0.0}, {ones(10), 40000.0 / 16000}}, 1}});
    EXPECT_THROW(audio.readTrack(file, 0, [](std::span<const float>) {}), MediaReaderError);
    EXPECT_THROW(audio.readTrack(file, 1, [](std::span<const float>) {}), MediaReaderError);
}

TEST_F(RecordingAudioTest, aTrackWhoseTimesJumpPastWhatTheRecordingHoldsGetsNoSilenceForTheGap) {
    struct Case {
        const char* name;
        std::optional<double> longestTrack; // what the probe says the longest track holds
        double secondTime;                  // of the second buffer, after 5 s of sound
        std::size_t expectedSize;           // of the track on the timeline
    };
    constexpr std::size_t fiveSeconds = 5 * 16000;
    const Case cases[] = {
        {"10 h late in a 10 s recording: follows on", 10.0, 36000.0, 2 * fiveSeconds},
        {"a gap within the recording: silence", 10.0, 8.0, 8 * 16000 + fiveSeconds},
        {"just past the end, within the rounding allowance: silence", 10.0, 11.5, 23 * 8000 + fiveSeconds},
        {"a length the probe does not know: silence as before", std::nullopt, 20.0, 20 * 16000 + fiveSeconds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracks({{{{ones(fiveSeconds), 0.0}, {ones(fiveSeconds, 0.5f), c.secondTime}, {ones(100, 0.25f), c.secondTime + 5}},
                 std::nullopt}});
        reader.files[file].info = MediaReader::Info{.duration = c.secondTime + 5, .longestTrack = c.longestTrack};
        const auto whole = audio.trackSamples(file);
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_EQ(whole[0].size(), c.expectedSize + 100);
        std::size_t streamed = 0;
        audio.readTrack(file, 0, [&](std::span<const float> buffer) { streamed += buffer.size(); });
        EXPECT_EQ(streamed, c.expectedSize + 100);
    }
}

// A file is read for its transcript, its speakers and its waveform: its track's gap is one
// cause, logged once, whichever read meets it first; another file's gap has its own line.
TEST_F(RecordingAudioTest, aGapPastTheRecordingIsLoggedOnceForItsFile) {
    LogCapture log;
    const auto gapped = [&](const std::filesystem::path& path) {
        reader.files[path].audio = {{{{ones(16000), 0.0}, {ones(16000, 0.5f), 36000.0}}, std::nullopt}};
        reader.files[path].info = MediaReader::Info{.duration = 2, .longestTrack = 2.0};
    };
    const std::filesystem::path first = "/recordings/gapped once/Tovrin.mp4";
    const std::filesystem::path second = "/recordings/gapped twice/Tovrin.mp4";
    gapped(first);
    gapped(second);
    for (int read = 0; read < 3; ++read) {
        audio.trackSamples(first);
        audio.readTrack(first, 0, [](std::span<const float>) {});
    }
    audio.trackSamples(second);
    const auto lines = log.lines();
    const auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_EQ(count("track 1 jumps to 36000"), 2) << "once for each file";
}

TEST_F(RecordingAudioTest, aBufferAppendedAfterSamplesHandedOutCountsItsTimeFromTheTracksStart) {
    struct Case {
        const char* name;
        double time; // seconds
        std::size_t expectedSize;
    };
    // 1,000 samples handed out, 500 still gathered: the track's end is at 1,500.
    const Case cases[] = {
        {"within the slack: appended", 1450.0 / 16000, 510},
        {"a gap: silence first", 2000.0 / 16000, 1010},
        {"a step back: cut back", 1200.0 / 16000, 210},
        {"back before what was handed out: cut to it", 500.0 / 16000, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> gathered = ones(500);
        RecordingAudio::append(gathered, ones(10, 2.0f), c.time, true, 1000);
        ASSERT_EQ(gathered.size(), c.expectedSize);
        EXPECT_EQ(gathered[c.expectedSize - 10], 2.0f);
    }
}

} // namespace
} // namespace tovrin
