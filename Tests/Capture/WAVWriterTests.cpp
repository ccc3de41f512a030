#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <vector>

#include "OrvelCore/Capture/WAVWriter.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

std::vector<unsigned char> bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t u32(const std::vector<unsigned char>& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t(bytes[at + 3]) << 24);
}

std::int16_t s16(const std::vector<unsigned char>& bytes, std::size_t at) {
    return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

TEST(WAVWriter, writesMono16BitPCMClippedAndScaled) {
    TemporaryFolder folder;
    const auto file = folder / "last-capture.wav";
    WAVWriter::write(
        std::vector<float>{0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}, 16000,
        file);

    const auto bytes = bytesOf(file);
    ASSERT_EQ(bytes.size(), 44u + 16u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32(bytes, 4), 36u + 16u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(bytes, 16), 16u);
    EXPECT_EQ(bytes[20] | (bytes[21] << 8), 1); // PCM
    EXPECT_EQ(bytes[22] | (bytes[23] << 8), 1); // mono
    EXPECT_EQ(u32(bytes, 24), 16000u);
    EXPECT_EQ(u32(bytes, 28), 32000u);
    EXPECT_EQ(bytes[32] | (bytes[33] << 8), 2);
    EXPECT_EQ(bytes[34] | (bytes[35] << 8), 16);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(u32(bytes, 40), 16u);
    const std::int16_t expected[] = {0, 16383, -16383, 32767, -32767, 32767, -32767, 0};
    for (std::size_t index = 0; index < 8; ++index)
        EXPECT_EQ(s16(bytes, 44 + 2 * index), expected[index]) << index;

    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(WAVWriter, refusesAPathItCannotWriteAndNeverFollowsALink) {
    TemporaryFolder folder;
    EXPECT_THROW(WAVWriter::write(std::vector<float>{0.1f}, 16000, folder / "missing" / "a.wav"), std::system_error);
    std::filesystem::create_symlink(folder / "target.wav", folder / "link.wav");
    EXPECT_THROW(WAVWriter::write(std::vector<float>{0.1f}, 16000, folder / "link.wav"), std::system_error);
    EXPECT_FALSE(std::filesystem::exists(folder / "target.wav"));
}

} // namespace
} // namespace tovrin
