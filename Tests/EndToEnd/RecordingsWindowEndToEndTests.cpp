// The recordings window of a running tray application, reached as a user reaches it: links
// given to a second `tovrin` process.
#include <gtest/gtest.h>

#include <QImage>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/S3rverProcess.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

// A recording id as a link's query carries it.
std::string replacingSpaces(std::string text) {
    std::string escaped;
    for (const char c : text)
        escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    return escaped;
}

class RecordingsWindowEndToEnd : public TrayDaemonTest {
protected:
    RecordingLibrary library() const { return {folder / "home" / "Videos" / "Tovrin"}; }

    std::unique_ptr<BackgroundProcess> startDaemon() {
        auto daemon = std::make_unique<BackgroundProcess>(TOVRIN_EXECUTABLE, std::vector<std::string>{"--skip-doctor"},
                                                          environment, folder.path());
        EXPECT_TRUE(daemon->waitForError("· ^C to quit")) << daemon->error();
        return daemon;
    }

    void link(const std::string& url) {
        const auto run = ChildProcess::run(TOVRIN_EXECUTABLE, {url}, environment, 20s);
        EXPECT_EQ(run.exitCode, 0) << run.error;
    }

    void stop(BackgroundProcess& daemon) {
        daemon.signal(SIGTERM);
        EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
    }
};

TEST_F(RecordingsWindowEndToEnd, anOpenLinkShowsAListedRecordingAndNothingOutsideTheLibrary) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of scripts/test-env";
    RecordingInfo info;
    info.id = "2025-01-02 10.00.00";
    info.createdAt = std::chrono::system_clock::now();
    info.duration = 42;
    info.title = "Weekly sync";
    std::filesystem::create_directories(library().root / info.id);
    library().save(info);

    auto daemon = startDaemon();
    link("tovrin://recordings/open?id=2025-01-02%2010.00.00");
    EXPECT_TRUE(daemon->waitForError("recordings: showing 2025-01-02 10.00.00")) << daemon->error();
    // The command refuses a link outside the library itself.
    const auto typed = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings/open?id=..%2Fx"}, environment, 20s);
    EXPECT_EQ(typed.exitCode, 1) << typed.error;
    EXPECT_NE(typed.error.find("the library lists no such recording"), std::string::npos) << typed.error;
    link("tovrin://recordings/open?id=ana%2Fx&team=1");
    EXPECT_TRUE(daemon->waitForError("recordings: no shared recording ana/x in the team's list")) << daemon->error();
    stop(*daemon);
    EXPECT_EQ(daemon->error().find("recordings: showing ../x"), std::string::npos);
    EXPECT_EQ(daemon->error().find("recordings window is not part of this build"), std::string::npos);
}

// Opens of each folder's record, seen through inotify: no tracing of the program needed.
class RecordOpens {
public:
    explicit RecordOpens(const std::vector<std::filesystem::path>& folders)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const auto& folder : folders)
            m_names[inotify_add_watch(m_fd, folder.c_str(), IN_OPEN)] = folder.filename().string();
    }
    ~RecordOpens() { ::close(m_fd); }

    // The opens of recording.json since the last call, by folder name.
    std::map<std::string, int> take() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && std::string(event->name) == RecordingLibrary::recordFileName)
                    ++m_counts[m_names[event->wd]];
                at += sizeof(inotify_event) + event->len;
            }
        }
        return std::exchange(m_counts, {});
    }

private:
    int m_fd;
    std::map<int, std::string> m_names;
    std::map<std::string, int> m_counts;
};

TEST_F(RecordingsWindowEndToEnd, theStartAndTheFirstWindowReadEachRecordOnce) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of scripts/test-env";
    // Finished recordings and voice notes, and a voice note a crash left unfinished with its
    // words written, which the launch finishes and lists.
    std::vector<std::filesystem::path> folders;
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < 12; ++i) {
        RecordingInfo info = library().create(now - std::chrono::hours(i + 1),
                                              i % 3 ? RecordingInfo::Kind::screen : RecordingInfo::Kind::voiceNote);
        info.duration = 60;
        info.title = "Meeting " + std::to_string(i);
        info.transcript = RecordingInfo::Stage::done;
        info.summary = RecordingInfo::Stage::done;
        info.writing = i == 6;
        library().save(info);
        RecordingLibrary::writePrivate("# Transcript\n\nWe should review the plan.\n",
                                       library().file(info.id, "transcript.md"));
        RecordingLibrary::writePrivate("# Notes\n\n- [ ] Ana sends the deck\n", library().file(info.id, "summary.md"));
        folders.push_back(library().folder(info.id));
    }
    const std::string newest = folders.front().filename().string();
    RecordOpens opens(folders);

    auto daemon = startDaemon();
    link("tovrin://recordings/open?id=" + replacingSpaces(newest));
    ASSERT_TRUE(daemon->waitForError("recordings: showing " + newest)) << daemon->error();
    // The launch's later passes (the recovery of unfinished recordings, the resumption of
    // their processing) have had their moment.
    std::this_thread::sleep_for(3s);
    const auto counted = opens.take();
    stop(*daemon);

    EXPECT_NE(daemon->error().find("voice notes: 1 unfinished kept"), std::string::npos) << daemon->error();
    for (const auto& folder : folders) {
        const std::string id = folder.filename().string();
        // The open link checks that the library lists its recording, with one read of it.
        const int expected = id == newest ? 2 : 1;
        EXPECT_EQ(counted.contains(id) ? counted.at(id) : 0, expected) << id;
    }
}

TEST_F(RecordingsWindowEndToEnd, theSnapshotLinkWritesThePictureWithTheDesignHooksOn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of scripts/test-env";
    const auto picture = folder / "home" / ".cache" / "tovrin" / "recordings-window.png";
    {
        auto daemon = startDaemon();
        link("tovrin://recordings/snapshot");
        std::this_thread::sleep_for(2s);
        stop(*daemon);
        EXPECT_FALSE(std::filesystem::exists(picture)) << "developer pictures need the design hooks";
    }
    environment["TOVRIN_DESIGN_HOOKS"] = "1";
    auto daemon = startDaemon();
    link("tovrin://recordings/snapshot");
    EXPECT_TRUE(daemon->waitForError("recordings: wrote ")) << daemon->error();
    stop(*daemon);
    // A copy beside the build, for a look at what the desktop drew.
    std::filesystem::copy_file(picture, std::filesystem::path(TOVRIN_BINARY_DIR) / "recordings-window-e2e.png",
                               std::filesystem::copy_options::overwrite_existing);
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(picture.string()), "PNG"));
    EXPECT_GE(image.width(), 820);
    EXPECT_GE(image.height(), 520);
}

TEST_F(RecordingsWindowEndToEnd, aTeamLinkOpensOnceTheBucketsSharedListHoldsIt) {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs the X server, session bus and keyring of scripts/test-env";
    if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
        GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
    S3rverProcess server(TOVRIN_SOURCE_DIR, folder / "s3rver");
    ASSERT_TRUE(server.running()) << server.log();
    auto team = [&](const std::vector<std::string>& arguments, const std::string& input = "") {
        return teamCommand(environment, arguments, input);
    };
    RecordingInfo info = library().create(std::chrono::system_clock::now(), RecordingInfo::Kind::screen);
    info.title = "Weekly sync";
    info.duration = 65;
    library().save(info);
    std::ofstream(library().file(info.id, info.videoFile)) << "not really a movie";
    const auto setup = team({"setup", "--endpoint", server.endpoint(), "--bucket", "team", "--access-key",
                             S3rverProcess::accessKey, "--name", "Ann Lee"},
                            "S3RVER\n");
    ASSERT_EQ(setup.exitCode, 0) << setup.error;
    // The ending of this member's folder, as a first share would keep it, known beforehand.
    const auto settingsFile = folder / "home" / ".config" / "tovrin" / "settings.json";
    Json settings = Json::parse(std::ifstream(settingsFile));
    settings["team"]["folderSuffix"] = "e2e000";
    std::ofstream(settingsFile) << settings.dump();

    auto daemon = startDaemon();
    const std::string id = "ann-lee-e2e000/" + info.id;
    const std::string url = "tovrin://recordings/open?id=ann-lee-e2e000%2F" + replacingSpaces(info.id) + "&team=1";
    link(url);
    EXPECT_TRUE(daemon->waitForError("recordings: no shared recording " + id)) << daemon->error();
    const auto shared = team({"share", info.id});
    ASSERT_EQ(shared.exitCode, 0) << shared.error << shared.output;
    link(url);
    EXPECT_TRUE(daemon->waitForError("recordings: showing the team recording " + id)) << daemon->error();
    stop(*daemon);
}

} // namespace
} // namespace tovrin
