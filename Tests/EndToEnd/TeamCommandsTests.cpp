// The `team` storage commands as a user runs them, against the s3rver test bucket, with the
// keys in the session's Secret Service keyring.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>

#include "EndToEnd/TrayDaemonFixture.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Team/S3Client.hpp"
#include "OrvelCore/Team/SharedEntry.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/FaultHTTPServer.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/S3rverProcess.hpp"
#include "Support/TeamServiceDouble.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

// A finished screen recording with a transcript in `home`, made at 09:`minute` on 14 March 2026.
std::string makeRecording(const std::filesystem::path& home, const std::string& title, int minute) {
    const RecordingLibrary library{home / "Videos" / "Tovrin"};
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 14;
    day.tm_hour = 9;
    day.tm_min = minute;
    RecordingInfo info =
        library.create(std::chrono::system_clock::from_time_t(timegm(&day)), RecordingInfo::Kind::screen);
    info.title = title;
    info.duration = 65;
    info.transcript = RecordingInfo::Stage::done;
    library.save(info);
    std::ofstream(library.file(info.id, info.videoFile)) << "not really a movie";
    std::ofstream(library.file(info.id, "transcript.md")) << "# Transcript\n";
    return info.id;
}

class TeamCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the session bus and keyring of scripts/test-env";
        if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
            GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
        environment = ChildProcess::homeIn(folder.path());
        server = std::make_unique<S3rverProcess>(TOVRIN_SOURCE_DIR, folder / "s3rver");
        ASSERT_TRUE(server->running()) << server->log();
    }

    // Runs `tovrin team ...` with `input` on standard input.
    ChildProcess::Result team(const std::vector<std::string>& arguments, const std::string& input = "") {
        return teamCommand(environment, arguments, input);
    }

    Json teamSection(const std::filesystem::path& home = {}) {
        std::ifstream file((home.empty() ? folder / "home" : home) / ".config" / "tovrin" / "settings.json");
        return Json::parse(file).at("team");
    }

    // The folder name of a member whose name slugs to `slug`: the slug and the ending its
    // settings keep since its first share.
    std::string folderOf(const std::string& slug, const std::filesystem::path& home = {}) {
        const std::string suffix = teamSection(home).value("folderSuffix", "");
        EXPECT_EQ(suffix.size(), 6u) << "made by the first share";
        return slug + "-" + suffix;
    }

    // Sets this home's team storage up on the test bucket as `name`.
    void setUpAs(const std::string& name) {
        const auto setup = team({"setup", "--endpoint", server->endpoint(), "--bucket", "team", "--access-key",
                                 S3rverProcess::accessKey, "--name", name},
                                "S3RVER\n");
        ASSERT_EQ(setup.exitCode, 0) << setup.error;
    }

    std::string recording(const std::string& title, int minute, const std::filesystem::path& home = {}) {
        return makeRecording(home.empty() ? folder / "home" : home, title, minute);
    }

    // The test bucket as a teammate's program reads and writes it.
    template <class T, class Start>
    Result<T> onBucket(Start start) {
        ManualMainQueue queue;
        queue.setNow(std::chrono::system_clock::now());
        HttpSession session(queue);
        S3Client bucket = server->client(session, queue);
        std::optional<Result<T>> outcome;
        start(bucket, [&](Result<T> result) { outcome.emplace(std::move(result)); });
        queue.runUntil([&] { return outcome.has_value(); });
        return std::move(*outcome);
    }

    std::set<std::string> bucketKeys(const std::string& prefix = "") {
        auto keys = onBucket<std::vector<std::string>>([&](S3Client& bucket, auto done) { bucket.list(prefix, done); });
        EXPECT_TRUE(keys) << storageErrorText(keys.error());
        return keys ? std::set<std::string>(keys.value().begin(), keys.value().end()) : std::set<std::string>{};
    }

    void put(const std::string& key, const std::string& bytes) {
        ASSERT_TRUE(onBucket<void>([&](S3Client& bucket, auto done) {
            bucket.putData(bytes, key, "application/json", done);
        }));
    }

    Json entry(const std::string& key) {
        const auto body = onBucket<std::string>([&](S3Client& bucket, auto done) {
            bucket.get(key, HttpRequest::defaultMaxBodyBytes, done);
        });
        return body ? Json::parse(body.value()) : Json();
    }

    TemporaryFolder folder;
    ChildProcess::Environment environment;
    std::unique_ptr<S3rverProcess> server;
};

TEST_F(TeamCommandsTest, setsUpShowsAndForgetsABucket) {
    const std::string notSetUp = "team storage: not set up (Team Storage… in the menu, or tovrin team setup)\n";
    auto status = team({"status"});
    EXPECT_EQ(status.exitCode, 0) << status.error;
    EXPECT_EQ(status.output, notSetUp);

    struct Refusal {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string error;
    };
    const std::vector<std::string> good{"setup", "--endpoint", server->endpoint(), "--bucket", "team",
                                        "--access-key", S3rverProcess::accessKey};
    const Refusal refusals[] = {
        {"no secret", good, "", "give the secret key on stdin, e.g.  xclip -selection clipboard -o | tovrin team setup …\n"},
        {"a secret of spaces", good, "   \n",
         "give the secret key on stdin, e.g.  xclip -selection clipboard -o | tovrin team setup …\n"},
        {"no URL", {"setup", "--endpoint", "s3.example.com", "--bucket", "team", "--access-key", "a"}, "s\n",
         "team storage test failed: The endpoint is not a URL.\n"},
        {"plain http elsewhere", {"setup", "--endpoint", "http://s3.example.com", "--bucket", "team", "--access-key", "a"},
         "s\n", "team storage test failed: The endpoint must use https.\n"},
        {"a missing bucket",
         {"setup", "--endpoint", server->endpoint(), "--bucket", "other", "--access-key", S3rverProcess::accessKey},
         "S3RVER\n", "team storage test failed: HTTP 404: "},
    };
    std::vector<Refusal> folders;
    for (const char* prefix : {"a/./b", ".", "..", "./a", "a/.", "../a", "a/../b"}) {
        auto arguments = good;
        arguments.insert(arguments.end(), {"--prefix", prefix});
        folders.push_back({prefix, arguments, "S3RVER\n",
                           "team storage test failed: The folder cannot have “.” or “..” between its slashes.\n"});
    }
    std::vector<Refusal> all(std::begin(refusals), std::end(refusals));
    all.insert(all.end(), folders.begin(), folders.end());
    for (const Refusal& refusal : all) {
        SCOPED_TRACE(refusal.name);
        const auto result = team(refusal.arguments, refusal.input);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_TRUE(result.error.starts_with(refusal.error)) << result.error;
        EXPECT_EQ(team({"status"}).output, notSetUp);
    }

    auto withName = good;
    withName.insert(withName.end(), {"--name", "Ann Lee", "--upload-all"});
    auto setup = team(withName, "  S3RVER \n");
    ASSERT_EQ(setup.exitCode, 0) << setup.error;
    EXPECT_EQ(setup.output, "✓ team storage: team at " + server->endpoint() + ", folder orvel, as Ann Lee\n");
    EXPECT_EQ(setup.error, "");
    const Json section = teamSection();
    EXPECT_EQ(section.at("endpoint"), server->endpoint());
    EXPECT_EQ(section.at("uploadAll"), true);
    EXPECT_EQ(section.at("region"), "");
    EXPECT_EQ(section.dump().find("S3RVER"), std::string::npos) << "no key in settings.json";

    status = team({"status"});
    EXPECT_EQ(status.output, "team storage: team at " + server->endpoint() +
                                 " · folder orvel · as Ann Lee · keys in keyring · upload all true\n");

    // A region set by hand, for a service that refuses the default, outlives the next setup.
    const auto settingsFile = folder / "home" / ".config" / "tovrin" / "settings.json";
    Json settings = Json::parse(std::ifstream(settingsFile));
    settings["team"]["region"] = "eu-west-1";
    std::ofstream(settingsFile) << settings.dump();
    auto narrowed = good;
    narrowed.insert(narrowed.end(), {"--prefix", "", "--upload-all", "--shared-only"});
    setup = team(narrowed, "S3RVER\n");
    ASSERT_EQ(setup.exitCode, 0) << setup.error;
    EXPECT_EQ(teamSection().at("prefix"), "");
    EXPECT_EQ(teamSection().at("uploadAll"), false);
    EXPECT_EQ(teamSection().at("region"), "eu-west-1");

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const auto forget = team({"forget"});
        EXPECT_EQ(forget.exitCode, 0) << forget.error;
        EXPECT_EQ(forget.output, "✓ team storage removed from this computer (nothing deleted from the bucket)\n");
        EXPECT_EQ(team({"status"}).output, notSetUp);
    }
    const auto keyring = ChildProcess::run("/usr/bin/secret-tool", {"search", "--all", "service",
                                                                    "com.kelvane.tovrin.team-storage"});
    EXPECT_EQ(keyring.output, "");
}

// A server that answers 200 with a page of its own to every request holds no team storage:
// setup refuses it, and a listing from it is an error, not a team with nothing shared.
TEST_F(TeamCommandsTest, aServerThatAnswersEverythingWithAPageIsNoBucket) {
    std::atomic<bool> pages = true;
    FaultHTTPServer fake([&](const std::string&, const std::string&, int) -> FaultHTTPServer::Reply {
        if (pages) return {200, "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
                                "<p>Welcome</p></body></html>"};
        return {200, "<ListBucketResult></ListBucketResult>"};
    });
    const std::vector<std::string> setup{"setup", "--endpoint", fake.baseURL(), "--bucket", "team",
                                         "--access-key", "AK", "--name", "Ann Lee"};
    const std::string notAListing = "The bucket listing could not be read: the reply is not a listing.";
    const auto refused = team(setup, "SK\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.error, "team storage test failed: " + notAListing + "\n");

    pages = false;
    ASSERT_EQ(team(setup, "SK\n").exitCode, 0);
    EXPECT_EQ(team({"list"}).output, "nothing shared yet\n");
    pages = true;
    const auto listed = team({"list"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(listed.output, "error: Could not list the team's recordings: " + notAListing + "\n");
}

// A listing that goes on past the key limit (a fresh token with every page) is cut there: the
// list says so and fails, rather than calling what it read all there is, or nothing shared.
TEST_F(TeamCommandsTest, aListingCutAtTheKeyLimitIsNoWholeList) {
    std::atomic<bool> endless = false;
    FaultHTTPServer fake([&](const std::string&, const std::string&, int index) -> FaultHTTPServer::Reply {
        if (!endless) return {200, "<ListBucketResult></ListBucketResult>"};
        std::string page = "<ListBucketResult>";
        for (int key = 0; key < 1000; ++key)
            page += "<Key>orvel/shared/" + std::to_string(index) + "-" + std::to_string(key) + ".txt</Key>";
        return {200, page + "<NextContinuationToken>t" + std::to_string(index) + "</NextContinuationToken>" +
                         "</ListBucketResult>"};
    });
    ASSERT_EQ(team({"setup", "--endpoint", fake.baseURL(), "--bucket", "team", "--access-key", "AK", "--name",
                    "Ann Lee"},
                   "SK\n")
                  .exitCode,
              0);
    endless = true;
    const auto listed = team({"list"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(listed.output, "error: Could not list the team's recordings: The bucket listing was cut short at "
                             "100000 keys.\n");
}

TEST_F(TeamCommandsTest, sharesListsAndUnsharesARecording) {
    const RecordingLibrary library{folder / "home" / "Videos" / "Tovrin"};
    const RecordingInfo info = *library.load(recording("Weekly sync", 26));

    EXPECT_EQ(team({"list"}).output, "nothing shared yet\n");
    const auto early = team({"share", info.id});
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_EQ(early.error,
              "could not share " + info.id + " (is team storage set up, and is the id a folder in ~/Videos/Tovrin?)\n");

    ASSERT_EQ(team({"setup", "--endpoint", server->endpoint(), "--bucket", "team", "--access-key",
                    S3rverProcess::accessKey, "--name", "Ann Lee"},
                   "S3RVER\n")
                  .exitCode,
              0);
    const auto missing = team({"share", "no such recording"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.output, "");

    const auto shared = team({"share", info.id});
    ASSERT_EQ(shared.exitCode, 0) << shared.error << shared.output;
    EXPECT_EQ(shared.output, "✓ shared " + info.id + "\n");
    const auto record = library.load(info.id);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->shared);
    EXPECT_EQ(record->upload, RecordingInfo::Stage::done);
    EXPECT_EQ(record->author, "Ann Lee");
    EXPECT_EQ(record->uploadTarget, "s3:" + server->endpoint() + "/team/orvel");

    const std::string ann = folderOf("ann-lee");
    const std::string folderKey = "orvel/members/" + ann + "/" + info.id + "/";
    EXPECT_EQ(bucketKeys(), (std::set<std::string>{folderKey + info.videoFile, folderKey + "recording.json",
                                                   folderKey + "transcript.md",
                                                   "orvel/shared/" + ann + "--" + info.id + ".json"}));
    const auto body = onBucket<std::string>([&](S3Client& bucket, auto done) {
        bucket.get("orvel/shared/" + ann + "--" + info.id + ".json", HttpRequest::defaultMaxBodyBytes, done);
    });
    ASSERT_TRUE(body);
    const Json entryJson = Json::parse(body.value());
    EXPECT_EQ(body.value().find('\n'), std::string::npos) << "compact";
    EXPECT_EQ(entryJson.at("folder"), folderKey);
    EXPECT_EQ(entryJson.at("title"), "Weekly sync");
    EXPECT_EQ(entryJson.at("hasTranscript"), true);
    EXPECT_EQ(entryJson.contains("kind"), false);

    auto withZone = environment;
    environment["TZ"] = "UTC";
    environment["LANG"] = "en_US.UTF-8";
    const auto listed = team({"list"});
    environment = withZone;
    EXPECT_EQ(listed.exitCode, 0);
    // ICU writes a narrow no-break space before "AM".
    EXPECT_EQ(listed.output, "3/14/26, 9:26\u202fAM  1:05  Ann Lee  Weekly sync\n");

    const auto unshared = team({"unshare", info.id});
    EXPECT_EQ(unshared.exitCode, 0) << unshared.error;
    EXPECT_EQ(unshared.output, "✓ unshared " + info.id + "\n");
    EXPECT_FALSE(library.load(info.id)->shared);
    EXPECT_EQ(team({"list"}).output, "nothing shared yet\n");
    EXPECT_EQ(team({"forget"}).exitCode, 0);
}

// A member who renames themselves goes on publishing each recording where it was first
// uploaded, so teammates keep one working entry per recording; a new one goes under the new name.
TEST_F(TeamCommandsTest, aRenamedMemberKeepsOneWorkingEntryPerRecording) {
    const std::string first = recording("Weekly sync", 26);
    setUpAs("Ann Lee");
    ASSERT_EQ(team({"share", first}).exitCode, 0);
    setUpAs("Bob Stone");

    const auto again = team({"share", first});
    ASSERT_EQ(again.exitCode, 0) << again.error;
    const std::string second = recording("Planning", 40);
    ASSERT_EQ(team({"share", second}).exitCode, 0);
    const std::string ann = folderOf("ann-lee");
    const std::string bob = folderOf("bob-stone");
    const std::string oldFolder = "orvel/members/" + ann + "/" + first + "/";
    const std::string newFolder = "orvel/members/" + bob + "/" + second + "/";
    EXPECT_EQ(bucketKeys("orvel/shared/"), (std::set<std::string>{"orvel/shared/" + ann + "--" + first + ".json",
                                                                  "orvel/shared/" + bob + "--" + second + ".json"}));
    const Json kept = entry("orvel/shared/" + ann + "--" + first + ".json");
    EXPECT_EQ(kept.value("member", ""), "Bob Stone");
    EXPECT_EQ(kept.value("memberSlug", ""), ann);
    EXPECT_EQ(kept.value("folder", ""), oldFolder);
    const auto keys = bucketKeys("orvel/members/");
    for (const std::string& key : {oldFolder + "recording.json", oldFolder + "transcript.md",
                                   newFolder + "recording.json", newFolder + "transcript.md"})
        EXPECT_TRUE(keys.contains(key)) << key;
    const auto record = RecordingLibrary{folder / "home" / "Videos" / "Tovrin"}.load(first);
    EXPECT_EQ(record->uploadFolder, oldFolder);
    EXPECT_EQ(record->sharedEntryKey, "orvel/shared/" + ann + "--" + first + ".json");

    environment["TZ"] = "UTC";
    environment["LANG"] = "en_US.UTF-8";
    EXPECT_EQ(team({"list"}).output, "3/14/26, 9:40\u202fAM  1:05  Bob Stone  Planning\n"
                                     "3/14/26, 9:26\u202fAM  1:05  Bob Stone  Weekly sync\n");
    const auto unshared = team({"unshare", first});
    EXPECT_EQ(unshared.exitCode, 0) << unshared.error;
    EXPECT_EQ(bucketKeys("orvel/shared/"), (std::set<std::string>{"orvel/shared/" + bob + "--" + second + ".json"}));
    EXPECT_EQ(team({"list"}).output, "3/14/26, 9:40\u202fAM  1:05  Bob Stone  Planning\n");
}

// Names without a letter or digit the folder slug keeps used to share the slug "me", so such
// members hid each other's recordings; a recording already published under "me" stays there.
TEST_F(TeamCommandsTest, membersWithoutLatinNamesGetFoldersOfTheirOwn) {
    setUpAs("山田太郎");
    const std::string yamada = recording("Kickoff", 10);
    ASSERT_EQ(team({"share", yamada}).exitCode, 0);

    const auto otherHome = folder / "other";
    const auto mine = environment;
    environment = ChildProcess::homeIn(otherHome);
    setUpAs("李小龍");
    const std::string lee = recording("Review", 20, otherHome / "home");
    ASSERT_EQ(team({"share", lee}).exitCode, 0);
    environment = mine;

    // The first ten hex digits of the SHA-256 of each name, and each member's own ending.
    const std::string yamadaFolder = folderOf("m-6b0e1c8cc6");
    const std::string leeFolder = folderOf("m-c1fa1a5fd3", otherHome / "home");
    EXPECT_EQ(bucketKeys("orvel/shared/"),
              (std::set<std::string>{"orvel/shared/" + yamadaFolder + "--" + yamada + ".json",
                                     "orvel/shared/" + leeFolder + "--" + lee + ".json"}));
    EXPECT_TRUE(bucketKeys("orvel/members/" + leeFolder + "/")
                    .contains("orvel/members/" + leeFolder + "/" + lee + "/recording.json"));

    // Shared by an earlier program: uploaded and published under "me", with no keys kept.
    const RecordingLibrary library{folder / "home" / "Videos" / "Tovrin"};
    const std::string earlier = recording("Earlier", 5);
    RecordingInfo info = *library.load(earlier);
    info.upload = RecordingInfo::Stage::done;
    info.shared = true;
    info.author = "山田太郎";
    info.uploadTarget = "s3:" + server->endpoint() + "/team/orvel";
    library.save(info);
    SharedEntry published;
    published.recordingID = earlier;
    published.member = "山田太郎";
    published.memberSlug = "me";
    published.title = "Earlier";
    published.folder = "orvel/members/me/" + earlier + "/";
    published.videoFile = info.videoFile;
    put("orvel/shared/me--" + earlier + ".json", published.encoded());
    ASSERT_EQ(team({"share", earlier}).exitCode, 0);
    EXPECT_EQ(entry("orvel/shared/me--" + earlier + ".json").value("folder", ""), published.folder);
    EXPECT_FALSE(bucketKeys("orvel/shared/").contains("orvel/shared/" + yamadaFolder + "--" + earlier + ".json"));
    const auto unshared = team({"unshare", earlier});
    EXPECT_EQ(unshared.exitCode, 0) << unshared.error;
    EXPECT_FALSE(bucketKeys("orvel/shared/").contains("orvel/shared/me--" + earlier + ".json"));
}

// Names and titles come from teammates: printed, they stay on their line and cannot drive the
// terminal (clear it, set its title, write the clipboard).
TEST_F(TeamCommandsTest, listsTeammatesTextsWithoutTheirControlCharacters) {
    setUpAs("Ann Lee");
    SharedEntry forged;
    forged.recordingID = "r1";
    forged.member = "\x1b]0;owned\x07" "Eve\u202E";
    forged.memberSlug = "eve";
    forged.title = "Notes\x1b[2J\nforged line\x1b]52;c;aGk=\x07\u2028\u0085\x7f\u2066\u2067\u2068\u2069";
    forged.folder = "orvel/members/eve/r1/";
    forged.videoFile = "video.mp4";
    put("orvel/shared/eve--r1.json", forged.encoded());
    environment["TZ"] = "UTC";
    environment["LANG"] = "en_US.UTF-8";
    const auto listed = team({"list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.error;
    const std::string replaced = "\uFFFD";
    // The direction controls are taken out where the entry is read, and the line separator
    // becomes a space there; the other controls are replaced where the line is printed.
    EXPECT_EQ(listed.output, "1/1/70, 12:00\u202fAM  0:00  " + replaced + "]0;owned" + replaced + "Eve" +
                                 "  Notes" + replaced + "[2J" + replaced + "forged line" + replaced + "]52;c;aGk=" +
                                 replaced + " " + replaced + replaced + "\n");
}

// One index entry far larger than any real one is refused while it streams, with a log line
// naming it, and the others are listed; a listing that fails is a failure.
TEST_F(TeamCommandsTest, listsPastAnOversizedEntryAndFailsWhenTheListingDoes) {
    setUpAs("Ann Lee");
    const std::string shared = recording("Weekly sync", 26);
    ASSERT_EQ(team({"share", shared}).exitCode, 0);
    const auto huge = folder / "huge.json";
    std::ofstream(huge) << "{";
    std::filesystem::resize_file(huge, std::uintmax_t{300} << 20);
    ASSERT_TRUE(onBucket<void>([&](S3Client& bucket, auto done) {
        bucket.putFile(huge, "orvel/shared/eve--big.json", "application/json", done);
    }));
    std::filesystem::remove(huge);

    environment["TZ"] = "UTC";
    environment["LANG"] = "en_US.UTF-8";
    const auto listed = team({"list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.error;
    EXPECT_EQ(listed.output, "3/14/26, 9:26\u202fAM  1:05  Ann Lee  Weekly sync\n");
    EXPECT_NE(listed.error.find("warning: team: skipped the index entry orvel/shared/eve--big.json: The reply is "
                                "longer than 65536 bytes.\n"),
              std::string::npos)
        << listed.error;

    server.reset();
    const auto failed = team({"list"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.output.starts_with("error: Could not list the team's recordings: ")) << failed.output;
}

TEST_F(TeamCommandsTest, usageErrorsEndWith64) {
    const auto missing = team({"setup", "--endpoint", "https://s3.example.com", "--bucket", "b"}, "s\n");
    EXPECT_EQ(missing.exitCode, 64);
    const auto help = team({});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("setup"), std::string::npos);
}

// The workspace commands against the team service double, with the session token in the
// session's Secret Service keyring.
class TeamWorkspaceCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the session bus and keyring of scripts/test-env";
        environment = ChildProcess::homeIn(folder.path());
        environment["TOVRIN_SERVICE_URL"] = service.baseURL();
        environment["TOVRIN_TEST_CA"] = service.authorityFile().string();
    }

    ChildProcess::Result team(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "team");
        return ChildProcess::run(TOVRIN_EXECUTABLE, arguments, environment, 60s);
    }

    // The command failed with exactly this one line and nothing on standard output.
    void expectFailure(const std::vector<std::string>& arguments, const std::string& line) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const auto result = team(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.error, line + "\n");
    }

    TemporaryFolder folder;
    TeamServiceDouble service{folder.path()};
    ChildProcess::Environment environment;
};

TEST_F(TeamWorkspaceCommandsTest, joinsInvitesListsRemovesAndLeaves) {
    const std::string outside = "not in a team workspace on this computer (tovrin team join <link>)";
    expectFailure({"members"}, outside);
    expectFailure({"invite"}, outside);
    expectFailure({"remove", "ann-lee"}, outside);
    auto left = team({"leave"});
    EXPECT_EQ(left.exitCode, 0) << left.error;
    EXPECT_EQ(left.output, "✓ left the team workspace on this computer\n");

    expectFailure({"join", "not a link"}, "not an invite link for " + service.baseURL() + ": not a link");
    // The log keeps the code of a join link out of the line.
    expectFailure({"join", "https://teams.example.com/join/Owner123"},
                  "not an invite link for " + service.baseURL() + ": https://teams.example.com/join/<redacted>");
    EXPECT_TRUE(service.requests("/api/team/join").empty());

    // A service option that is no https address falls back to the built-in one.
    service.addCode("Owner123", "owner", 1);
    auto joined = team({"join", service.baseURL() + "/join/Owner123", "--name", "Ann Lee", "--service",
                        "http://teams.example.com"});
    ASSERT_EQ(joined.exitCode, 0) << joined.error;
    EXPECT_EQ(joined.output, "✓ joined Acme Studio as Ann Lee (folder ann-lee, owner)\n");
    EXPECT_EQ(team({"status"}).output,
              "team: Acme Studio on 127.0.0.1 · as Ann Lee (owner) · session in keyring · upload all false\n");

    const auto invited = team({"invite"});
    ASSERT_EQ(invited.exitCode, 0) << invited.error;
    EXPECT_EQ(Json::parse(service.requests("/api/team/invites").back().body), (Json{{"role", "member"}}));
    const auto lines = invited.output.substr(invited.output.find('\n') + 1);
    EXPECT_TRUE(invited.output.starts_with(service.baseURL() + "/join/")) << invited.output;
    EXPECT_TRUE(lines.starts_with("for members of Acme Studio · up to 25 people · until 20")) << lines;
    const auto owner = team({"invite", "--owner", "--days", "2"});
    EXPECT_EQ(Json::parse(service.requests("/api/team/invites").back().body),
              (Json{{"role", "owner"}, {"uses", 1}, {"days", 2}}));
    EXPECT_NE(owner.output.find("\nfor an owner of Acme Studio · up to 1 people · until "), std::string::npos);
    EXPECT_EQ(team({"invite", "--uses", "many"}).exitCode, 64);

    service.addMember("Carl Diaz", "member");
    const auto members = team({"members"});
    ASSERT_EQ(members.exitCode, 0) << members.error;
    const auto today = members.output.substr(members.output.find("joined ") + 7, 10);
    EXPECT_EQ(members.output, "ann-lee  Ann Lee  (owner)  joined " + today +
                                  "\ncarl-diaz  Carl Diaz  joined 2026-03-01\n");

    expectFailure({"remove", "nobody"}, "could not remove: nobody called nobody (tovrin team members)");
    const auto removed = team({"remove", "carl-diaz"});
    EXPECT_EQ(removed.output, "✓ removed carl-diaz; their computers can no longer read or upload\n");
    EXPECT_EQ(service.members().size(), 1u);

    // The only owner of a team with people in it cannot move to another team.
    service.addMember("Dee Moss", "member");
    service.addCode("Second12", "member");
    expectFailure({"join", "tovrin://join/Second12"},
                  "could not join: Eres la única persona que administra Acme Studio. Antes de unirte a otro equipo, "
                  "invita a alguien como administrador.");
    expectFailure({"leave"}, "could not leave: Eres la única persona que administra el equipo.");
    expectFailure({"forget"}, "could not leave the team workspace: Eres la única persona que administra el equipo.");
    EXPECT_NE(team({"status"}).output.find("session in keyring"), std::string::npos);

    ASSERT_EQ(team({"remove", service.members().back().id}).exitCode, 0);
    left = team({"leave"});
    EXPECT_EQ(left.output, "✓ left the team workspace on this computer\n");
    EXPECT_TRUE(service.members().empty());
    EXPECT_EQ(team({"status"}).output, "team storage: not set up (Team Storage… in the menu, or tovrin team setup)\n");

    // Joining again, then forgetting, leaves the workspace on the service too.
    ASSERT_EQ(team({"join", "Second12", "--name", "Ann Lee"}).exitCode, 0);
    EXPECT_EQ(service.members().size(), 1u);
    const auto forgot = team({"forget"});
    EXPECT_EQ(forgot.exitCode, 0) << forgot.error;
    EXPECT_TRUE(service.members().empty());
    const auto keyring = ChildProcess::run("/usr/bin/secret-tool", {"search", "--all", "service",
                                                                    "com.kelvane.tovrin.team-session"});
    EXPECT_EQ(keyring.output, "");
}

// In a workspace, sharing and listing go through the team service.
TEST_F(TeamWorkspaceCommandsTest, sharesAndListsThroughTheService) {
    service.addCode("Owner123", "owner", 1);
    ASSERT_EQ(team({"join", service.baseURL() + "/join/Owner123", "--name", "Ann Lee"}).exitCode, 0);
    EXPECT_EQ(team({"list"}).output, "nothing shared yet\n");
    const std::string id = makeRecording(folder / "home", "Weekly sync", 26);
    const auto shared = team({"share", id});
    ASSERT_EQ(shared.exitCode, 0) << shared.error;
    EXPECT_EQ(shared.output, "✓ shared " + id + "\n");
    EXPECT_TRUE(service.objects().contains("shared/ann-lee--" + id + ".json"));
    environment["TZ"] = "UTC";
    environment["LANG"] = "en_US.UTF-8";
    const auto listed = team({"list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.error;
    EXPECT_EQ(listed.output, "3/14/26, 9:26\u202fAM  1:05  Ann Lee  Weekly sync\n");
}

} // namespace
} // namespace tovrin
