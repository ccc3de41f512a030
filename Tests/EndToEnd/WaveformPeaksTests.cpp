#include "OrvelCore/Theme/AudioPeaks.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Theme/AudioPeaksStore.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/SpeechFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

class WaveformPeaks : public testing::Test {
protected:
    void SetUp() override {
        if (!SpeechFixtures::available()) GTEST_SKIP() << "ffmpeg is needed to make media files";
    }

    // `seconds` of a square wave of amplitude `level`, as 32-bit float WAV at 8000 Hz, so
    // that the decoded samples are exactly the written ones.
    std::filesystem::path wave(const std::string& name, double seconds, float level) {
        const auto raw = folder / (name + ".raw");
        std::vector<float> samples(static_cast<std::size_t>(seconds * 8000));
        for (std::size_t index = 0; index < samples.size(); ++index) samples[index] = index % 2 ? level : -level;
        SpeechFixtures::writeRaw(samples, raw);
        const auto file = folder / (name + ".wav");
        SpeechFixtures::ffmpeg({"-f", "f32le", "-ar", "8000", "-ac", "1", "-i", raw.string(), "-c:a", "pcm_f32le",
                                file.string()});
        return file;
    }

    std::filesystem::path write(const std::string& name, const std::string& text) {
        const auto file = folder / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    TemporaryFolder folder;
    FFmpegMediaReader reader;
};

TEST_F(WaveformPeaks, readsTheBytesOfAWaveFile) {
    const auto file = wave("half", 1.05, 0.5f);
    const AudioPeaks peaks = AudioPeaks::read(reader, file);
    EXPECT_EQ(peaks.peaks, std::vector<std::uint8_t>(11, 223));
    EXPECT_NEAR(peaks.duration, 1.05, 0.01);
    EXPECT_EQ(peaks.source, AudioPeaks::stamp(file));
}

TEST_F(WaveformPeaks, readsAnAACRecordingThroughTheStoreAndKeepsItsWaveformFile) {
    const auto file = folder / "Tovrin 2025-01-02 10.00.00.m4a";
    SpeechFixtures::ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t):s=48000:d=3",
                            "-ac", "2", "-c:a", "aac", file.string()});
    ManualMainQueue queue;
    AudioPeaksStore store(queue, reader);
    std::optional<AudioPeaks> peaks;
    bool done = false;
    store.peaks(file, [&](std::optional<AudioPeaks> answer) {
        peaks = std::move(answer);
        done = true;
    });
    queue.runUntil([&] { return done; });
    ASSERT_TRUE(peaks);
    EXPECT_NEAR(static_cast<double>(peaks->peaks.size()), 30, 1);
    // A sine of amplitude 0.5 (−6 dBFS) after AAC: close to 223 in its middle.
    EXPECT_NEAR(peaks->peaks[15], 223, 3);
    EXPECT_EQ(AudioPeaks::stored(file), peaks);
}

TEST_F(WaveformPeaks, whatIsNoPlainMediaFileGivesNoPeaksAndOpensNothingElse) {
    const auto referenced = wave("referenced", 1, 0.5f);
    // An M4A with its index at the end, then cut in half: the index is gone.
    const auto whole = folder / "whole.m4a";
    SpeechFixtures::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac", whole.string()});
    std::string bytes;
    {
        std::ifstream input(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(input), {});
    }
    struct Case {
        const char* name;
        std::filesystem::path file;
    };
    const Case cases[] = {
        {"a text file", write("notes.m4a", "Meeting notes, not sound.\n")},
        {"a cut file", write("cut.m4a", bytes.substr(0, bytes.size() / 2))},
        {"an HLS playlist of a sound file",
         write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nreferenced.wav\n#EXT-X-ENDLIST\n")},
        {"a concat playlist of a sound file", write("list.m4a", "ffconcat version 1.0\nfile 'referenced.wav'\n")},
        {"an empty file", write("empty.m4a", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(AudioPeaks::read(reader, c.file), MediaReaderError);
        EXPECT_FALSE(std::filesystem::exists(AudioPeaks::waveformFile(c.file)));
    }
    // The referenced file itself reads: the playlists were refused, not their contents.
    EXPECT_EQ(AudioPeaks::read(reader, referenced).peaks.size(), 10u);
}

} // namespace
} // namespace tovrin
