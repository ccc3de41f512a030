#include "OrvelCore/Recording/RecordingStateMarker.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/Files.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class RecordingStateMarkerTest : public ::testing::Test {
protected:
    RecordingStateMarkerTest()
        : marker(clock, [this](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return home.path().string();
            return std::nullopt;
        }) {
        clock.setNow(std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'900)));
    }

    std::string contents() const { return readFile(marker.file()).value_or("<missing>"); }

    TemporaryFolder home;
    ManualMainQueue clock;
    RecordingStateMarker marker;
};

TEST_F(RecordingStateMarkerTest, liesInTheCurrentApplicationSupportFolderEvenWhenOnlyTheFormerOneExists) {
    std::filesystem::create_directories(home / ".local/share/orvel");
    EXPECT_EQ(marker.file(), home / ".local/share/tovrin/recording.state");
}

TEST_F(RecordingStateMarkerTest, startingHasFourLinesAnEmptyRecordingAndWholeSeconds) {
    marker.write(RecordingStateMarker::Phase::starting, std::nullopt);
    EXPECT_EQ(contents(), "pid=" + std::to_string(::getpid()) + "\nphase=starting\nrecording=\nsince=1700000000\n");
}

TEST_F(RecordingStateMarkerTest, eachPhaseRewritesTheWholeFileWithANewSince) {
    marker.write(RecordingStateMarker::Phase::recording, "2025-01-02 10.00.00");
    clock.advanceBy(3s);
    marker.write(RecordingStateMarker::Phase::stopping, "2025-01-02 10.00.00");
    EXPECT_EQ(contents(), "pid=" + std::to_string(::getpid()) +
                              "\nphase=stopping\nrecording=2025-01-02 10.00.00\nsince=1700000003\n");
}

TEST_F(RecordingStateMarkerTest, isPrivateAndReplacesASymbolicLinkInsteadOfWritingThroughIt) {
    std::filesystem::create_directories(marker.file().parent_path());
    const auto target = home / "elsewhere";
    std::filesystem::create_symlink(target, marker.file());
    marker.write(RecordingStateMarker::Phase::starting, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(Paths::fileType(marker.file()), Paths::FileType::regular);
    struct stat status {};
    ASSERT_EQ(::stat(marker.file().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(RecordingStateMarkerTest, aFailedWriteIsOneWarning) {
    LogCapture log;
    std::filesystem::create_directories(home / ".local/share");
    writeFileAtomically(home / ".local/share/tovrin", "not a folder"); // in the way of the folder
    marker.write(RecordingStateMarker::Phase::starting, std::nullopt);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("warning: recording: cannot write recording.state: ", 0), 0u) << log.lines()[0];
}

TEST_F(RecordingStateMarkerTest, removingDeletesTheFileAndSaysNothingWhenItIsGone) {
    LogCapture log;
    marker.write(RecordingStateMarker::Phase::starting, std::nullopt);
    marker.remove();
    EXPECT_FALSE(std::filesystem::exists(marker.file()));
    marker.remove();
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
} // namespace tovrin
