#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "EndToEnd/CaptureSupport.hpp"
#include "OrvelCore/Dictations/DictationAudio.hpp"
#include "Platform/Linux/FFmpegMediaWriter.hpp"
#include "Support/FileMode.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace ct = capturetest;
namespace fs = std::filesystem;

std::vector<float> tone(double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t index = 0; index < samples.size(); ++index) {
        samples[index] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(index) / 16000.0));
    }
    return samples;
}

TEST(DictationAudio, writesPrivateAACAtSixteenKilohertzMono) {
    TemporaryFolder folder;
    FFmpegMediaWriterFactory writers;
    const auto file = folder / "A.m4a";
    const auto samples = tone(5.0);
    ASSERT_TRUE(encodeDictationAudio(writers, samples, file));
    EXPECT_EQ(modeOf(file), 0600);

    const auto probed = ct::probe(file);
    ASSERT_TRUE(probed) << "ffprobe cannot read the file";
    ASSERT_EQ((*probed)["streams"].size(), 1u);
    const auto& stream = (*probed)["streams"][0];
    EXPECT_EQ(stream["codec_name"], "aac");
    EXPECT_EQ(stream["sample_rate"], "16000");
    EXPECT_EQ(stream["channels"], 1);
    EXPECT_NEAR(std::stod(stream["bit_rate"].get<std::string>()), 32000, 8000);

    // One AAC frame is 1024 samples. The fragmented file does not record the encoder's
    // priming frame, so a decoder gives that frame back too, and the last frame whole.
    const auto decoded = ct::decodeAudio(file, 0);
    EXPECT_GE(decoded.size(), samples.size());
    EXPECT_LE(decoded.size(), samples.size() + 2 * 1024);
}

TEST(DictationAudio, aFailedWriteLeavesNothingAndNeverWritesThroughALink) {
    TemporaryFolder folder;
    FFmpegMediaWriterFactory writers;
    EXPECT_FALSE(encodeDictationAudio(writers, tone(0.5), folder / "missing-folder" / "A.m4a"));
    EXPECT_FALSE(fs::exists(folder / "missing-folder" / "A.m4a"));

    std::ofstream(folder / "target") << "keep";
    fs::create_symlink(folder / "target", folder / "link.m4a");
    encodeDictationAudio(writers, tone(0.5), folder / "link.m4a");
    std::ifstream target(folder / "target");
    std::string contents((std::istreambuf_iterator<char>(target)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "keep");
}

} // namespace
} // namespace tovrin
