// The running application sharing with an own bucket: set up with `tovrin team setup` (the
// keys in the session's keyring), it uploads a finished recording when every recording is to
// be uploaded.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <set>

#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Team/S3Client.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/S3rverProcess.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class TeamUploadTest : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        if (IsSkipped()) return;
        if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
            GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
        server = std::make_unique<S3rverProcess>(TOVRIN_SOURCE_DIR, folder / "s3rver");
        ASSERT_TRUE(server->running()) << server->log();
    }

    std::unique_ptr<S3rverProcess> server;
};

TEST_F(TeamUploadTest, theApplicationUploadsAFinishedRecordingWhenAllAreUploaded) {
    const RecordingLibrary library{folder / "home" / "Videos" / "Tovrin"};
    RecordingInfo info = library.create(std::chrono::system_clock::now() - 1h, RecordingInfo::Kind::screen);
    info.title = "Design review";
    info.duration = 42;
    info.transcript = RecordingInfo::Stage::done;
    info.summary = RecordingInfo::Stage::done;
    library.save(info);
    std::ofstream(library.file(info.id, info.videoFile)) << std::string(200000, 'v');
    std::ofstream(library.file(info.id, "transcript.md")) << "# Transcript\n";
    std::ofstream(library.file(info.id, "summary.md")) << "# Summary\n";

    const auto setup = teamCommand(environment,
                                   {"setup", "--endpoint", server->endpoint(), "--bucket", "team", "--access-key",
                                    S3rverProcess::accessKey, "--name", "Ann Lee", "--upload-all"},
                                   std::string(S3rverProcess::secretKey) + "\n");
    ASSERT_EQ(setup.exitCode, 0) << setup.error;

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    ASSERT_TRUE(daemon.waitForError("team: uploaded " + info.id, 60s)) << daemon.error();
    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(30s), 0) << daemon.error();

    const auto record = library.load(info.id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->upload, RecordingInfo::Stage::done);
    EXPECT_EQ(record->author, "Ann Lee");
    EXPECT_EQ(record->uploadTarget, "s3:" + server->endpoint() + "/team/orvel");
    EXPECT_FALSE(record->shared) << "uploaded, not shared";

    ManualMainQueue queue;
    queue.setNow(std::chrono::system_clock::now());
    HttpSession session(queue);
    S3Client bucket = server->client(session, queue);
    std::optional<Result<std::vector<std::string>>> keys;
    bucket.list("orvel/", [&](Result<std::vector<std::string>> result) { keys = std::move(result); });
    queue.runUntil([&] { return keys.has_value(); });
    // The member's folder ends with what the upload kept in the settings.
    const Json team = Json::parse(std::ifstream(folder / "home" / ".config" / "tovrin" / "settings.json")).at("team");
    const std::string folderKey = "orvel/members/ann-lee-" + team.value("folderSuffix", "") + "/" + info.id + "/";
    EXPECT_EQ(team.value("folderSuffix", "").size(), 6u);
    EXPECT_EQ(std::set<std::string>(keys->value().begin(), keys->value().end()),
              (std::set<std::string>{folderKey + info.videoFile, folderKey + "recording.json",
                                     folderKey + "summary.md", folderKey + "transcript.md"}))
        << "no index entry: the recording is not shared";
}

} // namespace
} // namespace tovrin
