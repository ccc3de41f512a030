// The pictures of meeting badges in the running tray application: a meeting whose other party's
// picture is already among the caches shows that picture, not the party's first letter. Nothing
// here reaches the network.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <thread>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/AskDesktop.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Meetings/MeetingIdentity.hpp"
#include "OrvelCore/Meetings/MeetingImageStore.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/PNGBytes.hpp"
#include "Support/StaticHTTPSServer.hpp"
#include "Support/ToolScript.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

// A colour nothing else in the window is drawn in.
const QColor pictureColour(0xE0, 0x1B, 0x8C);

class MeetingBadgesEndToEnd : public TrayDaemonTest {
protected:
    void SetUp() override {
        TrayDaemonTest::SetUp();
        // A picture that is not cached is looked for at a closed local port.
        environment["TOVRIN_AVATAR_URL"] = "https://127.0.0.1:9";
        environment["TOVRIN_FAVICON_URL"] = "https://127.0.0.1:9";
    }

    RecordingLibrary library() const { return {folder / "home" / "Videos" / "Tovrin"}; }
    std::filesystem::path caches() const { return folder / "home" / ".cache" / "tovrin"; }

    // A call with Ana an hour ago, with one open task in its notes; returns the key of Ana's picture.
    MeetingIdentity::ImageKey addMeetingWithAna() {
        const MeetingIdentity identity = MeetingIdentity::fromCalendar(
            {MeetingIdentity::Person::fromCalendar("Ana Ruiz", "ana@example.org", false, true),
             MeetingIdentity::Person::fromCalendar("Me", "me@example.net", true, false)},
            {"me@example.net"});
        EXPECT_TRUE(identity.badge());
        RecordingInfo info;
        info.id = "2025-01-03 10.00.00";
        info.title = "Call with Ana";
        info.createdAt = std::chrono::system_clock::now() - 1h;
        info.duration = 600;
        info.hasMicrophone = true;
        info.transcript = RecordingInfo::Stage::done;
        info.summary = RecordingInfo::Stage::done;
        info.meetingIdentity = identity.toJson();
        std::filesystem::create_directories(library().root / info.id);
        library().save(info);
        std::ofstream(library().file(info.id, "summary.md")) << "# Call with Ana\n\n## Tasks <!-- tasks -->\n"
                                                                 "- Send the deck to Ana [1:06]\n";
        return identity.badge()->image;
    }

    // A square of the picture colour, as PNG.
    static std::string picturePNG() {
        return solidPNG(64, 64, pictureColour);
    }

    std::filesystem::path cachedFile(const MeetingIdentity::ImageKey& key) const {
        return caches() / "meeting-images" / MeetingImageStore::fileName(key);
    }

    // Puts the picture among the cached badge pictures, as an earlier run would have left it.
    void cachePicture(const MeetingIdentity::ImageKey& key) {
        std::filesystem::create_directories(cachedFile(key).parent_path());
        std::filesystem::permissions(cachedFile(key).parent_path(), std::filesystem::perms::owner_all);
        std::ofstream(cachedFile(key), std::ios::binary) << picturePNG();
    }

    // The window's picture as it is drawn now; a copy stays beside the build as `name`.
    QImage windowPicture(BackgroundProcess& daemon, const std::string& name) {
        const auto file = caches() / "recordings-window.png";
        std::filesystem::remove(file);
        const auto run = ChildProcess::run(TOVRIN_EXECUTABLE, {"tovrin://recordings/snapshot"}, environment, 20s);
        EXPECT_EQ(run.exitCode, 0) << run.error;
        EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(file); }, 10s)) << daemon.error();
        std::filesystem::copy_file(file, std::filesystem::path(TOVRIN_BINARY_DIR) / (name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
        QImage image;
        EXPECT_TRUE(image.load(QString::fromStdString(file.string()), "PNG"));
        return image;
    }

    // The pixels of the picture colour in the window, taken again while the picture is on its way.
    int picturePixelsShown(BackgroundProcess& daemon, const std::string& name, int attempts = 5) {
        int shown = 0;
        for (int attempt = 0; attempt < attempts && shown < 100; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(1s);
            shown = picturePixels(windowPicture(daemon, name));
        }
        return shown;
    }

    // The separate patches of the picture colour of at least 100 pixels: one a badge.
    static int picturePatches(const QImage& image) {
        std::vector<char> seen(static_cast<std::size_t>(image.width()) * image.height(), 0);
        const auto index = [&](int x, int y) { return static_cast<std::size_t>(y) * image.width() + x; };
        const auto coloured = [&](int x, int y) { return image.pixelColor(x, y).rgb() == pictureColour.rgb(); };
        int patches = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (seen[index(x, y)] || !coloured(x, y)) continue;
                int size = 0;
                std::vector<std::pair<int, int>> next{{x, y}};
                seen[index(x, y)] = 1;
                while (!next.empty()) {
                    const auto [px, py] = next.back();
                    next.pop_back();
                    ++size;
                    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                        const int nx = px + dx;
                        const int ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= image.width() || ny >= image.height()) continue;
                        if (seen[index(nx, ny)] || !coloured(nx, ny)) continue;
                        seen[index(nx, ny)] = 1;
                        next.emplace_back(nx, ny);
                    }
                }
                if (size >= 100) ++patches;
            }
        return patches;
    }

    static int picturePixels(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).rgb() == pictureColour.rgb()) ++count;
        return count;
    }
};

TEST_F(MeetingBadgesEndToEnd, theHomesTaskHeaderAndRecentRowShowTheMeetingsCachedPicture) {
    environment["TOVRIN_DESIGN_HOOKS"] = "1";
    cachePicture(addMeetingWithAna());

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    // The picture is read off the main thread: it may come a moment after the window shows.
    int patches = 0;
    for (int attempt = 0; attempt < 5 && patches < 2; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(1s);
        patches = picturePatches(windowPicture(daemon, "recordings-home-meeting-badge"));
    }
    EXPECT_EQ(patches, 2) << "the task's source header and the Recent row both show Ana's picture, not her letter\n"
                          << daemon.error();

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

TEST_F(MeetingBadgesEndToEnd, aPictureNotCachedYetIsFetchedShownAndKept) {
    std::filesystem::create_directories(folder / "avatars");
    StaticHTTPSServer avatars(folder / "avatars");
    environment["TOVRIN_TEST_CA"] = avatars.authorityFile().string();
    environment["TOVRIN_AVATAR_URL"] = avatars.baseURL();
    environment["TOVRIN_DESIGN_HOOKS"] = "1";
    const MeetingIdentity::ImageKey key = addMeetingWithAna();
    avatars.put("/avatar/" + key.value, picturePNG(), "image/png");

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    EXPECT_GE(picturePixelsShown(daemon, "recordings-home-fetched-badge"), 100)
        << "the fetched picture shows\n" << daemon.error();
    EXPECT_EQ(avatars.requests(), std::vector<std::string>{"/avatar/" + key.value}) << "one request";
    // Kept among the caches, private to the user, for the next run.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(cachedFile(key)); }, 5s));
    std::ifstream kept(cachedFile(key), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), picturePNG());
    EXPECT_EQ(std::filesystem::status(cachedFile(key)).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::status(cachedFile(key).parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

TEST_F(MeetingBadgesEndToEnd, anAskAnswersSourceHeaderShowsTheMeetingsCachedPicture) {
    if (!std::getenv("TOVRIN_TEST_ATSPI"))
        GTEST_SKIP() << "no accessibility bus to reach the Ask page through: run through scripts/test-env";
    environment["TOVRIN_DESIGN_HOOKS"] = "1";
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    cachePicture(addMeetingWithAna());
    const auto config = folder / "home" / ".config" / "tovrin";
    std::filesystem::create_directories(config);
    std::ofstream(config / "settings.json") << R"({"recording":{"summary":"claude"}})";
    // A signed-in claude that answers a question with a task of the meeting, cited, and writes
    // no suggested questions.
    const auto asked = folder / "asked";
    writeToolScript(folder / "home" / ".local" / "bin" / "claude",
                    "if [ \"$1\" = auth ]; then echo '{\"loggedIn\": true}'; exit 0; fi\n"
                    "if [ \"$1\" = --version ]; then echo '2.1.0 (Claude Code)'; exit 0; fi\n"
                    "case $(cat) in *'QUESTION: '*) : > " + shellQuoted(asked.string()) +
                        "; printf '%s\\n' '- Book the room for the review [R1 1:06]';; esac\n");

    BackgroundProcess daemon(TOVRIN_EXECUTABLE, {"--skip-doctor"}, environment, folder.path());
    ASSERT_TRUE(daemon.waitForError("· ^C to quit")) << daemon.error();
    ASSERT_NO_FATAL_FAILURE(askTheSuggestedQuestion(daemon, environment, asked));
    // The answer comes from the agent, and its source's picture from the store, after a while.
    EXPECT_GE(picturePixelsShown(daemon, "recordings-ask-meeting-badge", 20), 100)
        << "the answer's source header shows the letter instead of Ana's picture\n" << daemon.error();

    daemon.signal(SIGTERM);
    EXPECT_EQ(daemon.wait(20s), 0) << daemon.error();
}

} // namespace
} // namespace tovrin
