#include "OrvelCore/Theme/AudioPeaks.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Theme/AudioPeaksStore.hpp"
#include "Support/FakeMediaReader.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

TEST(AudioPeaks, turnsTheLoudestSampleOfARunIntoAByte) {
    struct Case {
        float largest;
        int expected;
    };
    const Case cases[] = {
        {1.0f, 255}, {1.7f, 255}, {0.5f, 223}, {0.1f, 149}, {0.01f, 43},
        {0.001f, 0}, {0.0f, 0},   {-0.0f, 0},  {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        EXPECT_EQ(AudioPeaks::peakByte(c.largest), c.expected);
    }
}

FakeMediaReader::File audioFile(std::vector<std::vector<float>> buffers, double duration) {
    FakeMediaReader::File file;
    file.info = MediaReader::Info{.duration = duration, .audioChannels = {1}};
    FakeMediaReader::Track track;
    for (auto& samples : buffers) track.buffers.push_back({std::move(samples), std::nullopt});
    file.audio.push_back(std::move(track));
    return file;
}

TEST(AudioPeaks, readsOneByteForEachTenthOfASecondAcrossBuffers) {
    TemporaryFolder folder;
    const auto path = folder.path() / "audio.m4a";
    writeFileAtomically(path, "sound");
    // 1.05 s at 8000 Hz in uneven buffers: ten full runs and one of 400 samples. The loud
    // sample of run 3 sits across a buffer boundary; a NaN never counts.
    std::vector<float> first(2500, 0.001f);
    std::vector<float> second(5900, 0.001f);
    first[2399] = -0.5f;
    second[0] = std::numeric_limits<float>::quiet_NaN();
    second[5899] = 1.0f;
    FakeMediaReader reader;
    reader.files[path] = audioFile({first, second}, 1.05);
    const AudioPeaks peaks = AudioPeaks::read(reader, path);
    EXPECT_EQ(reader.lastSampleRate, 8000);
    EXPECT_EQ(peaks.version, 1);
    EXPECT_EQ(peaks.duration, 1.05);
    EXPECT_EQ(peaks.source, AudioPeaks::stamp(path));
    EXPECT_EQ(peaks.peaks, (std::vector<std::uint8_t>{0, 0, 223, 0, 0, 0, 0, 0, 0, 0, 255}));
}

TEST(AudioPeaks, readFailures) {
    TemporaryFolder folder;
    const auto path = folder.path() / "video.mp4";
    FakeMediaReader reader;
    FakeMediaReader::File videoOnly;
    videoOnly.info = MediaReader::Info{.duration = 3, .width = 640, .height = 480};
    reader.files[path] = videoOnly;
    EXPECT_THROW(AudioPeaks::read(reader, path), AudioPeaks::PeaksError);

    auto failing = audioFile({std::vector<float>(800, 0.5f)}, 1);
    failing.audio[0].failAfter = 1;
    reader.files[path] = failing;
    EXPECT_THROW(AudioPeaks::read(reader, path), MediaReaderError);
}

TEST(AudioPeaks, aReadWithNoSoundOrAnAbsurdDurationStillGivesPeaks) {
    TemporaryFolder folder;
    const auto path = folder.path() / "audio.m4a";
    FakeMediaReader reader;
    for (const double duration : {0.0, -4.0, 1e300, std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(duration);
        reader.files[path] = audioFile({}, duration);
        EXPECT_TRUE(AudioPeaks::read(reader, path).peaks.empty());
    }
}

TEST(AudioPeaks, stampsAFileBySizeAndModificationTime) {
    TemporaryFolder folder;
    const auto path = folder.path() / "audio.m4a";
    writeFileAtomically(path, std::string(5000, 'x'));
    const timespec times[2] = {{0, UTIME_OMIT}, {12, 700000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(AudioPeaks::stamp(path), "5000:12");
    EXPECT_EQ(AudioPeaks::stamp(folder.path() / "missing.m4a"), "0:?");
}

TEST(AudioPeaks, writesTheGoldenWaveformFile) {
    AudioPeaks peaks;
    peaks.duration = 1.25;
    peaks.peaks = {0, 255, 252, 63, 191, 7};
    peaks.source = "5000:12";
    EXPECT_EQ(peaks.encoded(), R"({"version":1,"duration":1.25,"peaks":"AP\/8P78H","source":"5000:12"})");
    EXPECT_EQ(AudioPeaks::decoded(peaks.encoded()), peaks);
}

TEST(AudioPeaks, refusesWaveformFilesThatAreNotCurrent) {
    struct Case {
        const char* name;
        const char* json;
    };
    const Case cases[] = {
        {"another version", R"({"version":2,"duration":1,"peaks":"AAE=","source":"s"})"},
        {"a fractional version", R"({"version":1.5,"duration":1,"peaks":"AAE=","source":"s"})"},
        {"no version", R"({"duration":1,"peaks":"AAE=","source":"s"})"},
        {"no duration", R"({"version":1,"peaks":"AAE=","source":"s"})"},
        {"no peaks", R"({"version":1,"duration":1,"source":"s"})"},
        {"no source", R"({"version":1,"duration":1,"peaks":"AAE="})"},
        {"a duration that is text", R"({"version":1,"duration":"1","peaks":"AAE=","source":"s"})"},
        {"Base64 with a bad character", R"({"version":1,"duration":1,"peaks":"AA*=","source":"s"})"},
        {"Base64 without its padding", R"({"version":1,"duration":1,"peaks":"AAE","source":"s"})"},
        {"Base64 with a line break", R"({"version":1,"duration":1,"peaks":"AA\nE=","source":"s"})"},
        {"Base64 of the URL alphabet", R"({"version":1,"duration":1,"peaks":"-_8=","source":"s"})"},
        {"not JSON", "version 1"},
        {"an array", "[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = AudioPeaks::decoded(c.json);
        EXPECT_TRUE(!decoded || decoded->version != 1) << c.json;
    }
    const auto extra = AudioPeaks::decoded(R"({"source":"s","peaks":"AAE=","extra":true,"duration":2,"version":1})");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->peaks, (std::vector<std::uint8_t>{0, 1}));
}

TEST(AudioPeaks, levelsOfAWindow) {
    struct Case {
        const char* name;
        std::vector<float> values;
        int count;
        double start;
        double end;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"no bins", {0.5f}, 0, 0, 1, {}},
        {"no values", {}, 3, 0, 1, {0, 0, 0}},
        {"all silent", {0, 0, 0}, 2, 0, 0.3, {0, 0}},
        {"means scaled to the loudest and squared", {0.25f, 0.5f, 1.0f, 0.5f}, 2, 0, 0.4, {0.25f, 1.0f}},
        {"bins past the values are silent", {0.5f, 1.0f}, 4, 0, 1.0, {1.0f, 0, 0, 0}},
        {"a window shorter than a peak is widened", {0.2f, 0.8f}, 1, 0.1, 0.12, {1.0f}},
        {"more bins than peaks repeat them", {0.5f, 1.0f}, 4, 0, 0.2, {0.25f, 0.25f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto levels = AudioPeaks::levels(c.values, c.count, c.start, c.end, 10);
        ASSERT_EQ(levels.size(), c.expected.size());
        for (std::size_t index = 0; index < levels.size(); ++index) EXPECT_FLOAT_EQ(levels[index], c.expected[index]);
    }
}

class AudioPeaksStoreTest : public ::testing::Test {
protected:
    AudioPeaksStoreTest() {
        audio = folder.path() / "audio.m4a";
        writeFileAtomically(audio, "sound");
        reader.files[audio] = audioFile({std::vector<float>(1600, 0.5f)}, 0.2);
    }

    std::optional<AudioPeaks> ask(AudioPeaksStore& store) {
        bool done = false;
        std::optional<AudioPeaks> answer;
        store.peaks(audio, [&](std::optional<AudioPeaks> peaks) {
            answer = std::move(peaks);
            done = true;
        });
        queue.runUntil([&] { return done; });
        return answer;
    }

    void touch(std::int64_t seconds) {
        const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, audio.c_str(), times, 0), 0);
    }

    TemporaryFolder folder;
    std::filesystem::path audio;
    FakeMediaReader reader;
    ManualMainQueue queue;
};

TEST_F(AudioPeaksStoreTest, decodesOnceThenAnswersFromMemoryAndSavesTheFile) {
    AudioPeaksStore store(queue, reader);
    const auto first = ask(store);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->peaks, (std::vector<std::uint8_t>{223, 223}));
    EXPECT_EQ(AudioPeaks::stored(audio), first);
    EXPECT_EQ(ask(store), first);
    EXPECT_EQ(reader.audioReads, 1);

    // A new store (a new run of the program) reads the saved file instead of the audio.
    AudioPeaksStore later(queue, reader);
    EXPECT_EQ(ask(later), first);
    EXPECT_EQ(reader.audioReads, 1);
}

TEST_F(AudioPeaksStoreTest, callersAskingTogetherShareOneRead) {
    AudioPeaksStore store(queue, reader);
    int answers = 0;
    for (int caller = 0; caller < 3; ++caller)
        store.peaks(audio, [&](std::optional<AudioPeaks> peaks) { answers += peaks ? 1 : 0; });
    queue.runUntil([&] { return answers == 3; });
    EXPECT_EQ(reader.audioReads, 1);
}

TEST_F(AudioPeaksStoreTest, aChangedAudioFileIsReadAgain) {
    AudioPeaksStore store(queue, reader);
    touch(100);
    ASSERT_TRUE(ask(store));
    touch(200);
    reader.files[audio] = audioFile({std::vector<float>(800, 1.0f)}, 0.1);
    const auto fresh = ask(store);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->peaks, (std::vector<std::uint8_t>{255}));
    EXPECT_EQ(reader.audioReads, 2);
    EXPECT_EQ(AudioPeaks::stored(audio)->peaks, fresh->peaks);
}

TEST_F(AudioPeaksStoreTest, aWaveformFileThatIsNotCurrentIsReplaced) {
    const auto waveform = AudioPeaks::waveformFile(audio);
    const std::string stamp = AudioPeaks::stamp(audio);
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"another version",
         [&] { writeFileAtomically(waveform, R"({"version":2,"duration":1,"peaks":"AAE=","source":")" + stamp + "\"}"); }},
        {"a missing key", [&] { writeFileAtomically(waveform, R"({"version":1,"peaks":"AAE=","source":")" + stamp + "\"}"); }},
        {"bad Base64",
         [&] { writeFileAtomically(waveform, R"({"version":1,"duration":1,"peaks":"A","source":")" + stamp + "\"}"); }},
        {"another stamp",
         [&] { writeFileAtomically(waveform, R"({"version":1,"duration":1,"peaks":"AAE=","source":"1:1"})"); }},
        {"a link to a current file", [&] {
             const auto elsewhere = folder.path() / "elsewhere.json";
             writeFileAtomically(elsewhere, R"({"version":1,"duration":1,"peaks":"AAE=","source":")" + stamp + "\"}");
             std::filesystem::create_symlink(elsewhere, waveform);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(waveform);
        c.prepare();
        AudioPeaksStore store(queue, reader);
        const int reads = reader.audioReads;
        const auto peaks = ask(store);
        ASSERT_TRUE(peaks);
        EXPECT_EQ(peaks->peaks, (std::vector<std::uint8_t>{223, 223}));
        EXPECT_EQ(reader.audioReads, reads + 1);
        EXPECT_EQ(std::filesystem::symlink_status(waveform).type(), std::filesystem::file_type::regular);
        EXPECT_EQ(AudioPeaks::stored(audio), peaks);
    }
}

TEST_F(AudioPeaksStoreTest, aFileWithoutReadableSoundGivesNothingAndIsTriedAgain) {
    AudioPeaksStore store(queue, reader);
    reader.files[audio].unreadable = true;
    EXPECT_FALSE(ask(store));
    EXPECT_FALSE(std::filesystem::exists(AudioPeaks::waveformFile(audio)));
    reader.files[audio].unreadable = false;
    EXPECT_TRUE(ask(store));
}

TEST_F(AudioPeaksStoreTest, aRelativePathGivesNothingWithoutARead) {
    AudioPeaksStore store(queue, reader);
    bool done = false;
    store.peaks("audio.m4a", [&](std::optional<AudioPeaks> peaks) {
        EXPECT_FALSE(peaks);
        done = true;
    });
    queue.runUntil([&] { return done; });
    EXPECT_EQ(reader.audioReads, 0);
}

} // namespace
} // namespace tovrin
