#include "OrvelCore/Processing/RecordingRecovery.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Processing/RecordingAudio.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Support/LogCapture.hpp"
#include "Support/SpeechFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

void age(const std::filesystem::path& file) {
    const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// Places `source` cut to `bytes` as the only media file of a new recording folder.
void placeCut(const std::filesystem::path& root, const std::string& folder, const std::filesystem::path& source,
              const std::string& name, std::uintmax_t bytes) {
    std::filesystem::create_directories(root / folder);
    const auto media = root / folder / name;
    std::filesystem::copy_file(source, media);
    std::filesystem::resize_file(media, bytes);
    age(media);
}

TEST(ProcessingRecovery, recoversRecordingsCutShortAtSeveralPoints) {
    if (!SpeechFixtures::available()) GTEST_SKIP() << "ffmpeg is needed to make media files";
    TemporaryFolder scratch;
    TemporaryFolder root;

    // As the screen recorder writes them: fragments of about a second, the microphone (mono)
    // first and the system audio (stereo) second.
    const auto screen = scratch / "screen.mp4";
    SpeechFixtures::ffmpeg({"-f",
                            "lavfi",
                            "-i",
                            "testsrc=size=160x120:rate=15:duration=8",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=440:sample_rate=48000:duration=8",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=660:sample_rate=48000:duration=8",
                            "-map",
                            "0:v",
                            "-map",
                            "1:a",
                            "-map",
                            "2:a",
                            "-ac:a:1",
                            "2",
                            "-c:v",
                            "libx264",
                            "-g",
                            "15",
                            "-c:a",
                            "aac",
                            "-movflags",
                            "frag_keyframe+empty_moov+default_base_moof",
                            "-frag_duration",
                            "1000000",
                            screen.string()});
    const auto audio = scratch / "audio.m4a";
    SpeechFixtures::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=8", "-c:a", "aac",
                            "-movflags", "frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "1000000",
                            audio.string()});
    const auto screenSize = std::filesystem::file_size(screen);
    const auto audioSize = std::filesystem::file_size(audio);

    placeCut(root.path(), "2025-01-02 10.00.00", screen, "Tovrin 2025-01-02 10.00.00.mp4", screenSize / 4);
    placeCut(root.path(), "2025-01-02 11.00.00", screen, "Tovrin 2025-01-02 11.00.00.mp4", screenSize / 2 + 7);
    placeCut(root.path(), "2025-01-02 12.00.00", screen, "Tovrin 2025-01-02 12.00.00.mp4", screenSize * 7 / 10 + 3);
    placeCut(root.path(), "2025-01-02 13.00.00", screen, "Tovrin 2025-01-02 13.00.00.mp4", screenSize);
    placeCut(root.path(), "2025-01-02 14.00.00", screen, "Tovrin 2025-01-02 14.00.00.mp4", 600); // header only
    placeCut(root.path(), "2025-01-02 15.00.00", audio, "Tovrin 2025-01-02 15.00.00.m4a", audioSize * 2 / 3 + 3);

    LogCapture log;
    FFmpegMediaReader reader;
    const RecordingRecovery recovery{RecordingLibrary{root.path()}};
    const auto saved = recovery.recover(
        std::chrono::system_clock::now(), [](const std::string&) { return false; },
        [&](const std::filesystem::path& media) { return RecordingRecovery::probeMedia(reader, media); });

    ASSERT_EQ(saved.size(), 5u);
    EXPECT_TRUE(
        log.contains("warning: recovery: 2025-01-02 14.00.00: nothing readable in Tovrin 2025-01-02 14.00.00.mp4; "
                     "marked as failed"));
    double previous = 0;
    for (std::size_t index = 0; index < 4; ++index) {
        const RecordingInfo& info = saved[index];
        SCOPED_TRACE(info.id);
        EXPECT_EQ(info.kind, RecordingInfo::Kind::screen);
        EXPECT_GE(info.duration, previous + (index == 3 ? 0.0 : 0.5));
        EXPECT_LE(info.duration, 8.2);
        previous = info.duration;
        EXPECT_EQ(info.width, 160);
        EXPECT_EQ(info.height, 120);
        EXPECT_TRUE(info.hasMicrophone);
        EXPECT_TRUE(info.hasSystemAudio);
        EXPECT_TRUE(info.partial);
        // The sound that survived can be read for transcription.
        const auto tracks = RecordingAudio(reader).trackSamples(root / info.id / info.videoFile);
        ASSERT_EQ(tracks.size(), 2u);
        EXPECT_GT(double(tracks[0].size()) / 16000, info.duration - 1.5);
    }
    EXPECT_LT(saved[0].duration, 6);
    EXPECT_NEAR(saved[3].duration, 8, 0.2);
    const RecordingInfo& audioInfo = saved[4];
    EXPECT_EQ(audioInfo.kind, RecordingInfo::Kind::audio);
    EXPECT_TRUE(audioInfo.hasMicrophone);
    EXPECT_FALSE(audioInfo.hasSystemAudio);
    EXPECT_GT(audioInfo.duration, 2);
    EXPECT_LT(audioInfo.duration, 8);

    // A second run finds nothing more to do: the unreadable folder was marked as failed once.
    EXPECT_TRUE(
        recovery
            .recover(
                std::chrono::system_clock::now(), [](const std::string&) { return false; },
                [&](const std::filesystem::path& media) { return RecordingRecovery::probeMedia(reader, media); })
            .empty());
    const auto unreadable = RecordingLibrary{root.path()}.load("2025-01-02 14.00.00");
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->transcript, RecordingInfo::Stage::failed);
}

// Overwrites the payload of every top-level "mdat" box with zeros: the boxes and their
// packet tables stay, so the file claims its full length, but no picture or sound decodes.
void zeroMediaData(const std::filesystem::path& file) {
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    std::uint64_t offset = 0;
    const auto size = std::filesystem::file_size(file);
    while (offset + 8 <= size) {
        unsigned char header[8];
        stream.seekg(static_cast<std::streamoff>(offset));
        stream.read(reinterpret_cast<char*>(header), 8);
        const std::uint64_t length = (std::uint64_t(header[0]) << 24) | (std::uint64_t(header[1]) << 16) |
                                     (std::uint64_t(header[2]) << 8) | header[3];
        if (length < 8) break;
        if (std::string(reinterpret_cast<char*>(header) + 4, 4) == "mdat") {
            stream.seekp(static_cast<std::streamoff>(offset + 8));
            const std::string zeros(length - 8, '\0');
            stream.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        }
        offset += length;
    }
}

TEST(ProcessingRecovery, aFileWhoseDataDecodesToNothingIsMarkedFailedNotRecovered) {
    if (!SpeechFixtures::available()) GTEST_SKIP() << "ffmpeg is needed to make media files";
    TemporaryFolder scratch;
    TemporaryFolder root;
    const auto screen = scratch / "screen.mp4";
    SpeechFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15:duration=3", "-c:v", "libx264",
                            "-g", "15", "-movflags", "frag_keyframe+empty_moov+default_base_moof", "-frag_duration",
                            "1000000", screen.string()});
    zeroMediaData(screen);
    placeCut(root.path(), "2025-01-02 10.00.00", screen, "Tovrin 2025-01-02 10.00.00.mp4",
             std::filesystem::file_size(screen));

    FFmpegMediaReader reader;
    ASSERT_GT(reader.probe(root / "2025-01-02 10.00.00" / "Tovrin 2025-01-02 10.00.00.mp4").duration.value_or(0), 2)
        << "the packets still claim the length";
    LogCapture log;
    const RecordingRecovery recovery{RecordingLibrary{root.path()}};
    const auto saved = recovery.recover(
        std::chrono::system_clock::now(), [](const std::string&) { return false; },
        [&](const std::filesystem::path& media) { return RecordingRecovery::probeMedia(reader, media); });
    EXPECT_TRUE(saved.empty()) << "recovered " << (saved.empty() ? 0 : saved[0].duration) << " s";
    EXPECT_TRUE(log.contains("nothing readable in Tovrin 2025-01-02 10.00.00.mp4; marked as failed"));
}

} // namespace
} // namespace tovrin
