#include "OrvelCore/Team/TeamSyncModel.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/MediaLength.hpp"
#include "OrvelCore/Team/S3Client.hpp"
#include "Support/FakeTeamStorage.hpp"
#include "Support/FaultHTTPServer.hpp"
#include "Support/FolderInTheWay.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/S3rverProcess.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

// Counts the keyring reads that the credential cache lets through.
class CountingKeychain final : public Keychain {
public:
    std::optional<std::string> read(std::string_view service, std::string_view account) override {
        return inner.read(service, account);
    }
    void write(std::string_view service, std::string_view account, std::string_view secret,
               std::string_view label) override {
        inner.write(service, account, secret, label);
    }
    void remove(std::string_view service, std::string_view account) override { inner.remove(service, account); }
    std::map<std::string, std::string> readAll(std::string_view service) override {
        ++reads;
        return inner.readAll(service);
    }
    void removeAll(std::string_view service) override { inner.removeAll(service); }
    bool contains(std::string_view service, std::string_view account) override {
        return inner.contains(service, account);
    }
    MemoryKeychain inner;
    int reads = 0;
};

class TeamSyncModelTests : public ::testing::Test {
protected:
    TeamSyncModelTests() {
        TeamKeychain(keychain).saveKeys({"AK", "SK"});
        configure([](TeamSettings& team) {
            team.endpoint = "https://s3.example.com";
            team.bucket = "team";
            team.memberName = "Ann Lee";
            team.folderSuffix = "k7x2";
        });
        keychain.reads = 0;
    }

    void configure(const std::function<void(TeamSettings&)>& change) {
        Settings settings = store.current();
        change(settings.team);
        store.save(settings);
    }

    // A finished recording with its media file and transcript.
    std::string recording(RecordingInfo::Kind kind = RecordingInfo::Kind::screen, int minutesAgo = 0) {
        RecordingInfo info = library.create(std::chrono::system_clock::now() - std::chrono::minutes(minutesAgo), kind);
        info.title = "Standup";
        info.transcript = RecordingInfo::Stage::done;
        info.summary = RecordingInfo::Stage::done;
        library.save(info);
        std::ofstream(library.file(info.id, info.videoFile)) << "media";
        std::ofstream(library.file(info.id, "transcript.md")) << "transcript";
        return info.id;
    }

    bool share(const std::string& id, bool shared = true) {
        std::optional<bool> outcome;
        model.setShared(id, shared, [&](bool succeeded) { outcome = succeeded; });
        queue.runUntil([&] { return outcome.has_value(); });
        return *outcome;
    }

    void refresh() {
        bool done = false;
        model.refresh([&] { done = true; });
        queue.runUntil([&] { return done; });
    }

    std::vector<std::string> callsStartingWith(const std::string& start) const {
        std::vector<std::string> found;
        for (const auto& call : storage->calls)
            if (call.starts_with(start)) found.push_back(call);
        return found;
    }

    TemporaryFolder folder;
    ManualMainQueue queue;
    CountingKeychain keychain;
    SettingsStore store{folder / "settings.json"};
    RecordingLibrary library{folder / "Recordings"};
    std::shared_ptr<FakeTeamStorage> storage = std::make_shared<FakeTeamStorage>(queue);
    TeamSyncModel model{TeamSyncModel::Services{
        queue, queue, store, library, keychain,
        [this](const TeamSettings&, const TeamKeychain::Keys& keys) -> std::shared_ptr<TeamStorage> {
            EXPECT_EQ(keys, (TeamKeychain::Keys{"AK", "SK"}));
            return storage;
        },
        nullptr, [] { return std::optional<std::string>("Account Name"); }, nullptr, nullptr,
        [this](const std::filesystem::path& media) -> std::optional<double> {
            mediaAsked.push_back(media);
            if (unreadableMedia) throw std::runtime_error("the file holds no stream");
            if (const auto found = mediaLengths.find(media.filename().string()); found != mediaLengths.end())
                return found->second;
            return std::nullopt;
        }}};
    // The lengths the media files hold, by file name, and the files whose length was asked.
    std::map<std::string, std::optional<double>> mediaLengths;
    std::vector<std::filesystem::path> mediaAsked;
    bool unreadableMedia = false;
};

TEST_F(TeamSyncModelTests, choosesTheStorageAndReadsTheKeyringAtMostOncePerMinute) {
    EXPECT_TRUE(model.storage());
    EXPECT_TRUE(model.storage());
    EXPECT_EQ(keychain.reads, 1);
    queue.advanceBy(60s);
    EXPECT_TRUE(model.storage());
    EXPECT_EQ(keychain.reads, 1) << "60 seconds are still within the minute";
    queue.advanceBy(1s);
    EXPECT_TRUE(model.storage());
    EXPECT_EQ(keychain.reads, 2);

    configure([](TeamSettings& team) { team.workspaceID = "w1"; });
    EXPECT_FALSE(model.storage()) << "a workspace never falls back to the bucket";
    configure([](TeamSettings& team) {
        team.workspaceID.clear();
        team.bucket.clear();
    });
    EXPECT_FALSE(model.storage());
    storage->objects["orvel/shared/x.json"] = "{}";
    refresh();
    EXPECT_TRUE(model.shared().empty());
    EXPECT_EQ(model.lastError(), std::nullopt);
}

TEST_F(TeamSyncModelTests, derivesRootsMembersAndIdentities) {
    struct Case {
        const char* prefix;
        const char* workspace;
        const char* root;
        const char* slug;
    };
    const Case cases[] = {
        {"/ work /", "", "work/", "ann-lee-k7x2"},
        {"///", "", "", "ann-lee-k7x2"},
        {"orvel", "w1", "", "hosted-ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        configure([&](TeamSettings& team) {
            team.prefix = c.prefix;
            team.workspaceID = c.workspace;
            team.memberSlug = "hosted-ann";
        });
        EXPECT_EQ(model.root(), c.root);
        EXPECT_EQ(model.member().second, c.slug);
        EXPECT_EQ(model.folderKey("2025-03-14 09.26.53"),
                  std::string(c.root) + "members/" + c.slug + "/2025-03-14 09.26.53/");
        EXPECT_EQ(model.entryKey("2025-03-14 09.26.53"),
                  std::string(c.root) + "shared/" + c.slug + "--2025-03-14 09.26.53.json");
    }
    configure([](TeamSettings& team) {
        team.prefix = "orvel";
        team.workspaceID.clear();
        team.endpoint = "https://s3.example.com ";
    });
    EXPECT_EQ(model.identity(), "s3:https://s3.example.com /team/orvel");
}

// Every copy of the program must give a member the same folder, and two members whose names
// keep no letter or digit must not share one.
TEST(TeamLayoutTests, givesEveryNamedMemberAFolderOfTheirOwn) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ann Lee", "ann-lee"},
        {"Me", "me"},
        {"", "me"},
        {"  ", "me"},
        {"Ivan Иванов", "ivan"},
        {"\u0661\u0662", "\u0661\u0662"},
        {"Иван", "m-cc0781950f"},
        {"山田太郎", "m-6b0e1c8cc6"},
        {"\uD55C\uAD6D", "m-1eb7da6d56"},
        {"\u1112\u1161\u11AB\u1100\u116E\u11A8", "m-1eb7da6d56"}, // the same name, decomposed
    };
    for (const auto& [name, slug] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TeamLayout::bucketMemberSlug(name), slug);
    }
}

TEST_F(TeamSyncModelTests, tellsForeignRecordings) {
    RecordingInfo uploaded;
    uploaded.upload = RecordingInfo::Stage::done;
    RecordingInfo stamped;
    stamped.uploadTarget = "s3:https://elsewhere/b/orvel";
    struct Case {
        const char* name;
        const char* workspace;
        bool bucket;
        RecordingInfo info;
        bool foreign;
    };
    const Case cases[] = {
        {"unstamped upload, bucket", "", true, uploaded, false},
        {"unstamped upload, workspace and bucket", "w1", true, uploaded, true},
        {"unstamped upload, workspace only", "w1", false, uploaded, false},
        {"stamped elsewhere", "", true, stamped, true},
        {"never shared", "", true, RecordingInfo{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure([&](TeamSettings& team) {
            team.workspaceID = c.workspace;
            team.bucket = c.bucket ? "team" : "";
        });
        EXPECT_EQ(model.isForeign(c.info), c.foreign);
    }
}

TEST_F(TeamSyncModelTests, sharesByUploadingInOrderAndKeepsEditsMadeMeanwhile) {
    const std::string id = recording();
    const RecordingInfo before = *library.load(id);
    const std::string folderKey = "orvel/members/ann-lee-k7x2/" + id + "/";
    storage->held.insert(folderKey + before.videoFile);

    std::optional<bool> outcome;
    model.setShared(id, true, [&](bool succeeded) { outcome = succeeded; });
    queue.runPending();
    EXPECT_EQ(library.load(id)->upload, RecordingInfo::Stage::running);
    RecordingInfo edited = *library.load(id);
    edited.title = "Renamed while uploading";
    library.save(edited);
    storage->release(folderKey + before.videoFile);
    queue.runUntil([&] { return outcome.has_value(); });
    ASSERT_TRUE(*outcome) << model.lastError().value_or("");

    const RecordingInfo after = *library.load(id);
    EXPECT_EQ(after.title, "Renamed while uploading");
    EXPECT_EQ(after.upload, RecordingInfo::Stage::done);
    EXPECT_EQ(after.author, "Ann Lee");
    EXPECT_EQ(after.uploadTarget, "s3:https://s3.example.com/team/orvel");
    EXPECT_TRUE(after.shared);
    EXPECT_EQ(callsStartingWith("put"),
              (std::vector<std::string>{"putFile " + folderKey + before.videoFile + " video/mp4",
                                        "putData " + folderKey + "recording.json application/json",
                                        "putData " + folderKey + "transcript.md text/markdown; charset=utf-8",
                                        "putData orvel/shared/ann-lee-k7x2--" + id + ".json application/json"}));
    const Json record = Json::parse(storage->objects.at(folderKey + "recording.json"));
    EXPECT_EQ(record.at("upload"), "running");
    EXPECT_EQ(record.at("title"), "Renamed while uploading");
    ASSERT_EQ(model.shared().size(), 1u);
    EXPECT_EQ(model.shared()[0].title, "Renamed while uploading");
    EXPECT_TRUE(model.shared()[0].hasSummary);
}

// A length goes to the team only when a recording could have it: a record's absurd one (held
// to the bound when it was read) is written as not known, and the teammate's player then goes
// by the media's own.
TEST_F(TeamSyncModelTests, sharesOnlyALengthARecordingCouldHave) {
    struct Case {
        const char* name;
        double recorded;
        double shared;
    };
    const Case cases[] = {
        {"a minute", 65.5, 65.5},
        {"just short of the bound", 359998.5, 359998.5},
        {"far past any recording", 7.5e305, 0},
        {"negative", -3, 0},
    };
    int minutesAgo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = recording(RecordingInfo::Kind::screen, ++minutesAgo);
        RecordingInfo info = *library.load(id);
        info.duration = c.recorded;
        library.save(info);
        ASSERT_TRUE(share(id)) << model.lastError().value_or("");
        const std::string folderKey = "orvel/members/ann-lee-k7x2/" + id + "/";
        EXPECT_EQ(Json::parse(storage->objects.at("orvel/shared/ann-lee-k7x2--" + id + ".json")).at("duration"),
                  c.shared);
        EXPECT_EQ(Json::parse(storage->objects.at(folderKey + "recording.json")).at("duration"), c.shared);
    }
}

// A record whose own length is absurd (or missing) is shared with the length its media file
// holds, so a teammate's list and player show it before the media is opened; a file that
// cannot be read, or holds an absurd length itself, leaves it not known. A plausible length
// of the record is shared without opening the file.
TEST_F(TeamSyncModelTests, sharesTheMediasLengthWhenTheRecordsOwnIsNotPlausible) {
    struct Case {
        const char* name;
        double recorded;
        std::optional<double> media;
        bool unreadable;
        double shared;
        bool asksTheMedia;
    };
    const Case cases[] = {
        {"an absurd record, readable media", 7.5e305, 372.25, false, 372.25, true},
        {"a record held at the bound", longestMediaLength, 64, false, 64, true},
        {"a record of no length", 0, 12.5, false, 12.5, true},
        {"media of no known length", 7.5e305, std::nullopt, false, 0, true},
        {"media as absurd as the record", 7.5e305, 1e300, false, 0, true},
        {"media that cannot be read", -3, std::nullopt, true, 0, true},
        {"a plausible record", 65.5, 372, false, 65.5, false},
    };
    int minutesAgo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = recording(RecordingInfo::Kind::screen, ++minutesAgo);
        RecordingInfo info = *library.load(id);
        info.duration = c.recorded;
        library.save(info);
        mediaLengths[info.videoFile] = c.media;
        unreadableMedia = c.unreadable;
        mediaAsked.clear();
        ASSERT_TRUE(share(id)) << model.lastError().value_or("");
        const std::string folderKey = "orvel/members/ann-lee-k7x2/" + id + "/";
        EXPECT_EQ(Json::parse(storage->objects.at("orvel/shared/ann-lee-k7x2--" + id + ".json")).at("duration"),
                  c.shared);
        EXPECT_EQ(Json::parse(storage->objects.at(folderKey + "recording.json")).at("duration"), c.shared);
        EXPECT_EQ(!mediaAsked.empty(), c.asksTheMedia);
        for (const auto& asked : mediaAsked) EXPECT_EQ(asked, library.file(id, info.videoFile));
    }
}

// A first upload whose member folder ending cannot be saved uploads nothing and says why: the
// next one would otherwise go to another folder.
TEST_F(TeamSyncModelTests, uploadsNothingWhenTheFolderEndingCannotBeSaved) {
    configure([](TeamSettings& team) { team.folderSuffix.clear(); });
    putFolderInTheWay(folder / "settings.json");
    const std::string id = recording();
    EXPECT_FALSE(share(id));
    ASSERT_TRUE(model.lastError());
    EXPECT_TRUE(model.lastError()->starts_with("Upload failed: could not save the settings: ")) << *model.lastError();
    EXPECT_TRUE(callsStartingWith("put").empty());
}

TEST_F(TeamSyncModelTests, reportsFailedStepsOfSharing) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& id)> failingKey;
        bool shareFirst;
        bool want;
        std::string error;
    };
    const Case cases[] = {
        {"the media file", [](const std::string& id) { return "orvel/members/ann-lee-k7x2/" + id + "/"; }, false, true,
         "Upload failed: HTTP 500: refused"},
        {"the index entry", [](const std::string& id) { return "orvel/shared/ann-lee-k7x2--" + id + ".json"; }, false,
         true, "Could not share: HTTP 500: refused"},
        {"deleting the entry", [](const std::string& id) { return "orvel/shared/ann-lee-k7x2--" + id + ".json"; }, true,
         false, "Could not unshare: HTTP 500: refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storage->failing.clear();
        const std::string id = recording();
        if (c.shareFirst) {
            ASSERT_TRUE(share(id));
        }
        std::string key = c.failingKey(id);
        if (key.ends_with("/")) key += library.load(id)->videoFile;
        storage->failing.insert(key);
        EXPECT_FALSE(share(id, c.want));
        EXPECT_EQ(model.lastError(), c.error) << "kept through the refresh";
    }
}

// After a rename a recording stays where it was published, and its entry still counts as this
// computer's, so the home does not show it as a teammate's.
TEST_F(TeamSyncModelTests, aRenamedMemberStillOwnsWhatItPublished) {
    const std::string id = recording();
    ASSERT_TRUE(share(id));
    configure([](TeamSettings& team) { team.memberName = "Bob Stone"; });
    refresh();
    ASSERT_EQ(model.shared().size(), 1u);
    EXPECT_EQ(model.shared().front().memberSlug, "ann-lee-k7x2");
    EXPECT_TRUE(model.isOwn(model.shared().front()));
    EXPECT_EQ(model.publishedSlug(*library.load(id)), "ann-lee-k7x2") << "the slug of the recording's team link";
    SharedEntry teammate = model.shared().front();
    teammate.memberSlug = "carl-diaz";
    EXPECT_FALSE(model.isOwn(teammate));

    storage->calls.clear();
    bool pushed = false;
    model.pushRecord(id, [&] { pushed = true; });
    queue.runUntil([&] { return pushed; });
    EXPECT_EQ(callsStartingWith("putData"),
              (std::vector<std::string>{"putData orvel/members/ann-lee-k7x2/" + id + "/recording.json application/json",
                                        "putData orvel/members/ann-lee-k7x2/" + id +
                                            "/transcript.md text/markdown; charset=utf-8",
                                        "putData orvel/shared/ann-lee-k7x2--" + id + ".json application/json"}));
}

TEST_F(TeamSyncModelTests, stopsAtTheFirstTextFileThatFails) {
    const std::string id = recording();
    std::ofstream(library.file(id, "summary.md")) << "summary";
    const std::string folderKey = "orvel/members/ann-lee-k7x2/" + id + "/";
    storage->failing.insert(folderKey + "summary.md");
    std::optional<bool> uploaded;
    model.upload(id, [&](bool done) { uploaded = done; });
    queue.runUntil([&] { return uploaded.has_value(); });
    EXPECT_FALSE(*uploaded);
    EXPECT_EQ(library.load(id)->upload, RecordingInfo::Stage::failed);
    EXPECT_TRUE(callsStartingWith("putData " + folderKey + "transcript.md").empty());
}

TEST_F(TeamSyncModelTests, refusesRecordingsOfAnotherTeamAndVoiceNotes) {
    const std::string id = recording();
    RecordingInfo info = *library.load(id);
    info.shared = true;
    info.uploadTarget = "s3:https://elsewhere/b/orvel";
    library.save(info);
    EXPECT_FALSE(share(id));
    EXPECT_EQ(model.lastError(),
              "This recording is shared with another team. Switch back to it and unshare it there first.");
    EXPECT_TRUE(share(id, false));
    EXPECT_TRUE(storage->calls.empty());
    EXPECT_TRUE(library.load(id)->shared) << "unsharing it here changes nothing";

    const std::string note = recording(RecordingInfo::Kind::voiceNote);
    std::optional<bool> uploaded;
    model.upload(note, [&](bool done) { uploaded = done; });
    EXPECT_EQ(uploaded, false);
}

TEST_F(TeamSyncModelTests, pushesAChangedRecordOnlyAfterItsUploadWithGrowingWaits) {
    const std::string id = recording();
    const std::string folderKey = "orvel/members/ann-lee-k7x2/" + id + "/";
    const std::string media = folderKey + library.load(id)->videoFile;
    storage->held.insert(media);
    bool uploaded = false;
    model.upload(id, [&](bool) { uploaded = true; });
    queue.runPending();

    bool pushed = false;
    model.recordDidChange(id, [&] { pushed = true; });
    model.recordDidChange(id, [] {});
    queue.advanceBy(50s);
    storage->release(media);
    queue.runPending();
    ASSERT_TRUE(uploaded);
    const auto recordPuts = [&] { return callsStartingWith("putData " + folderKey + "recording.json").size(); };
    EXPECT_EQ(recordPuts(), 1u);
    queue.advanceBy(9s); // 59 s: the fifth wait (2 + 4 + 8 + 16 + 30) has not ended
    EXPECT_EQ(recordPuts(), 1u);
    queue.advanceBy(1s);
    queue.runPending();
    EXPECT_TRUE(pushed);
    EXPECT_EQ(recordPuts(), 2u) << "one push for both changes";
    EXPECT_EQ(Json::parse(storage->objects.at(folderKey + "recording.json")).at("upload"), "done");

    // A "running" stage that no upload of this process holds does not keep the push waiting.
    RecordingInfo stale = *library.load(id);
    stale.upload = RecordingInfo::Stage::running;
    library.save(stale);
    bool skipped = false;
    model.recordDidChange(id, [&] { skipped = true; });
    queue.runPending();
    EXPECT_TRUE(skipped);
}

TEST_F(TeamSyncModelTests, refreshReadsOnlyEntriesThatBelongWhereTheyAre) {
    auto entryFor = [](const std::string& slug, const std::string& id, int minutesAgo) {
        SharedEntry entry;
        entry.recordingID = id;
        entry.member = slug;
        entry.memberSlug = slug;
        entry.title = id;
        entry.createdAt = std::chrono::system_clock::from_time_t(1700000000 - minutesAgo * 60);
        entry.folder = "orvel/members/" + slug + "/" + id + "/";
        entry.videoFile = "video.mp4";
        entry.sharedAt = entry.createdAt;
        return entry;
    };
    for (int index = 0; index < 20; ++index) {
        const auto entry = entryFor("bob", "r" + std::to_string(index), index);
        storage->objects["orvel/shared/bob--r" + std::to_string(index) + ".json"] = entry.encoded();
    }
    auto misplaced = entryFor("bob", "elsewhere", 0);
    storage->objects["orvel/shared/eve--elsewhere.json"] = misplaced.encoded();
    auto wrongFolder = entryFor("eve", "x", 0);
    wrongFolder.folder = "orvel/members/bob/x/";
    storage->objects["orvel/shared/eve--x.json"] = wrongFolder.encoded();
    auto escaping = entryFor("eve", "y", 0);
    escaping.videoFile = "../../bob/secret.mp4";
    storage->objects["orvel/shared/eve--y.json"] = escaping.encoded();
    storage->objects["orvel/shared/eve--z.JSON"] = entryFor("eve", "z", 0).encoded();
    storage->objects["orvel/shared/notes.txt"] = "x";
    storage->objects["orvel/shared/broken.json"] = "{";
    storage->objects["orvel/shared/eve--typed.json"] = R"({"recordingID": 7})";
    const std::string longKey = "orvel/shared/" + std::string(16 * 1024, 'k') + ".json";
    storage->objects[longKey] = "{";

    LogCapture log;
    refresh();
    ASSERT_EQ(model.shared().size(), 20u);
    // Each entry left out says which and why.
    for (const char* line : {"warning: team: skipped the index entry orvel/shared/eve--elsewhere.json: its member, "
                             "recording or files belong elsewhere",
                             "warning: team: skipped the index entry orvel/shared/eve--x.json: its member",
                             "warning: team: skipped the index entry orvel/shared/eve--y.json: its member",
                             "warning: team: skipped the index entry orvel/shared/broken.json: not valid JSON",
                             "warning: team: skipped the index entry orvel/shared/eve--typed.json: expected"}) {
        EXPECT_TRUE(log.contains(line)) << line << "\n" << ::testing::PrintToString(log.lines());
    }
    // A key quoted in a line is cut short, so that a server's long keys make no long lines.
    EXPECT_TRUE(log.contains("warning: team: skipped the index entry " + longKey.substr(0, loggedKeyCharacters) +
                             "…: not valid JSON"));
    for (const std::string& line : log.lines())
        EXPECT_LT(line.size(), 400u) << line.substr(0, 200);
    EXPECT_EQ(model.shared().front().recordingID, "r0");
    EXPECT_EQ(model.shared().back().recordingID, "r19");
    EXPECT_LE(storage->maxConcurrentGets, 8);
    EXPECT_GE(storage->maxConcurrentGets, 2);
    EXPECT_TRUE(callsStartingWith("get orvel/shared/eve--z.JSON").empty());
    EXPECT_TRUE(callsStartingWith("get orvel/shared/notes.txt").empty());

    storage->failing.insert("orvel/shared/");
    refresh();
    EXPECT_EQ(model.lastError(), "Could not list the team's recordings: HTTP 500: refused");
    EXPECT_EQ(model.shared().size(), 20u);
    EXPECT_FALSE(model.refreshing());
}

// A teammate's name, title and source reach the recordings window as the entry gives them,
// less the direction controls that would turn them around there and the characters that would
// hide a part of them: a title's second line would not be shown at all.
TEST_F(TeamSyncModelTests, aTeammatesEntryIsListedWithoutItsDirectionControlsAndHiddenCharacters) {
    SharedEntry entry;
    entry.recordingID = "r1";
    entry.member = "B\u202Eob\u200B";
    entry.memberSlug = "bob";
    entry.title = "Budget\u2028Approved gnp\u202E.exe\u00AD\U000E0041";
    entry.source = "\u2067Fire\uFEFFfox\u2069";
    entry.createdAt = std::chrono::system_clock::from_time_t(1700000000);
    entry.folder = "orvel/members/bob/r1/";
    entry.videoFile = "video.mp4";
    entry.sharedAt = entry.createdAt;
    storage->objects["orvel/shared/bob--r1.json"] = entry.encoded();
    refresh();
    ASSERT_EQ(model.shared().size(), 1u);
    EXPECT_EQ(model.shared()[0].member, "Bob");
    EXPECT_EQ(model.shared()[0].title, "Budget Approved gnp.exe");
    EXPECT_EQ(model.shared()[0].source, std::optional<std::string>("Firefox"));
    EXPECT_EQ(model.shared()[0].memberSlug, "bob");
}

TEST_F(TeamSyncModelTests, refreshThatOutlivesItsTeamPublishesNothing) {
    storage->objects["orvel/shared/bob--r.json"] = "{}";
    storage->held.insert("orvel/shared/");
    bool done = false;
    model.refresh([&] { done = true; });
    EXPECT_TRUE(model.refreshing());
    configure([](TeamSettings& team) { team.prefix = "other"; });
    storage->release("orvel/shared/");
    queue.runUntil([&] { return done; });
    EXPECT_FALSE(model.refreshing());
    EXPECT_TRUE(model.shared().empty());
}

TEST_F(TeamSyncModelTests, resumesOldestFirstAndFinishesWithoutStorage) {
    configure([](TeamSettings& team) { team.uploadAll = true; });
    const std::string newer = recording(RecordingInfo::Kind::screen, 0);
    const std::string older = recording(RecordingInfo::Kind::audio, 30);
    recording(RecordingInfo::Kind::voiceNote, 60);
    bool done = false;
    model.resumeUploads([&] { done = true; });
    queue.runUntil([&] { return done; });
    const auto media = callsStartingWith("putFile");
    ASSERT_EQ(media.size(), 2u);
    EXPECT_NE(media[0].find(older), std::string::npos);
    EXPECT_NE(media[0].find("audio/mp4"), std::string::npos);
    EXPECT_NE(media[1].find(newer), std::string::npos);

    configure([](TeamSettings& team) { team.bucket.clear(); });
    const std::string offline = recording();
    bool finished = false;
    model.recordingFinished(offline, [&] { finished = true; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(library.load(offline)->upload, RecordingInfo::Stage::skipped);
}

TEST_F(TeamSyncModelTests, mattersOnlyForChangesOfWhereAndAsWhom) {
    const std::string id = recording();
    RecordingInfo info = *library.load(id);
    info.upload = RecordingInfo::Stage::done;
    library.save(info);
    const TeamSettings old = store.current().team;
    struct Case {
        const char* name;
        std::function<void(TeamSettings&)> change;
        bool matters;
    };
    const Case cases[] = {
        {"workspace name", [](TeamSettings& t) { t.workspaceName = "x"; }, false},
        {"role", [](TeamSettings& t) { t.role = "owner"; }, false},
        {"upload all", [](TeamSettings& t) { t.uploadAll = !t.uploadAll; }, false},
        {"join links", [](TeamSettings& t) { t.joinLinks = true; }, false},
        {"plans", [](TeamSettings& t) { t.plans = true; }, false},
        {"member name", [](TeamSettings& t) { t.memberName = "Ann B"; }, true},
        {"region", [](TeamSettings& t) { t.region = "eu"; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeamSettings updated = old;
        c.change(updated);
        EXPECT_EQ(model.teamSettingsChanged(old, updated), c.matters);
    }
    EXPECT_EQ(library.load(id)->uploadTarget, "s3:https://s3.example.com/team/orvel") << "the old bucket is stamped";

    TeamSettings hosted;
    hosted.workspaceID = "w1";
    const std::string other = recording();
    RecordingInfo shared = *library.load(other);
    shared.shared = true;
    library.save(shared);
    model.stampIdentity(hosted);
    EXPECT_EQ(library.load(other)->uploadTarget, std::nullopt);
}

// A teammate's entry as a refresh would have read it.
SharedEntry teammateEntry() {
    SharedEntry entry;
    entry.recordingID = "2025-03-14 09.26.53";
    entry.member = "Bob";
    entry.memberSlug = "bob";
    entry.title = "Review";
    entry.folder = "members/bob/2025-03-14 09.26.53/";
    entry.videoFile = "recording.mp4";
    entry.hasSummary = true;
    entry.hasTranscript = true;
    return entry;
}

TEST_F(TeamSyncModelTests, readsASharedTextAfreshAndOnlyAsUTF8) {
    const SharedEntry entry = teammateEntry();
    const std::string summaryKey = entry.folder + "summary.md";
    const std::string transcriptKey = entry.folder + "transcript.md";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string file;
        std::optional<std::string> expected; // none: the read fails
    };
    const Case cases[] = {
        {"stored notes", [&] { storage->objects[summaryKey] = "# Notes\n\u00e9t\u00e9"; }, "summary.md",
         "# Notes\n\u00e9t\u00e9"},
        {"stored transcript", [&] { storage->objects[entry.folder + "transcript.md"] = "**[0:00]** Hi"; },
         "transcript.md", "**[0:00]** Hi"},
        {"missing object", [] {}, "summary.md", std::nullopt},
        {"notes over their limit",
         [&] { storage->objects[summaryKey] = std::string(RecordingLibrary::largestNotes + 1, 'n'); }, "summary.md",
         std::nullopt},
        {"a transcript at its limit",
         [&] { storage->objects[transcriptKey] = std::string(RecordingLibrary::largestTranscript, 't'); },
         "transcript.md", std::string(RecordingLibrary::largestTranscript, 't')},
        {"a transcript over its limit",
         [&] { storage->objects[transcriptKey] = std::string(RecordingLibrary::largestTranscript + 1, 't'); },
         "transcript.md", std::nullopt},
        {"bytes that are not UTF-8", [&] { storage->objects[summaryKey] = "caf\xe9"; }, "summary.md", std::nullopt},
        {"refused download", [&] {
             storage->objects[summaryKey] = "fine";
             storage->failing.insert(summaryKey);
         }, "summary.md", std::nullopt},
        {"a name outside the share", [&] { storage->objects[entry.folder + "recording.json"] = "{}"; },
         "recording.json", std::nullopt},
        {"a name climbing out of the folder", [&] { storage->objects["members/bob/secret.md"] = "x"; },
         "../secret.md", std::nullopt},
        {"no storage", [&] {
             storage->objects[summaryKey] = "fine";
             configure([](TeamSettings& team) { team.bucket.clear(); });
         }, "summary.md", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storage->objects.clear();
        storage->failing.clear();
        storage->calls.clear();
        configure([](TeamSettings& team) { team.bucket = "team"; });
        c.arrange();
        std::optional<Result<std::string>> answer;
        model.sharedText(entry, c.file, [&](Result<std::string> text) { answer = std::move(text); });
        EXPECT_FALSE(answer) << "answered inside the call";
        queue.runUntil([&] { return answer.has_value(); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->ok(), c.expected.has_value());
        if (c.expected && answer->ok()) {
            EXPECT_EQ(answer->value(), *c.expected);
        }
        if (!c.expected) {
            EXPECT_FALSE(storageErrorText(answer->error()).empty());
        }
        if (c.file.find('/') != std::string::npos || c.file == "recording.json") {
            EXPECT_TRUE(callsStartingWith("get").empty());
        }
    }

    // Nothing is kept between reads: a changed object is read as it is now.
    configure([](TeamSettings& team) { team.bucket = "team"; });
    storage->objects[summaryKey] = "first";
    std::vector<std::string> texts;
    for (int read = 0; read < 2; ++read) {
        model.sharedText(entry, "summary.md", [&](Result<std::string> text) { texts.push_back(text.value()); });
        queue.runUntil([&] { return texts.size() == static_cast<std::size_t>(read + 1); });
        storage->objects[summaryKey] = "second";
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TeamSyncModelTests, givesTheMediaAddressOfAShareOnlyOverAnEncryptedConnection) {
    SharedEntry entry = teammateEntry();
    entry.recordingID = "r1"; // the fake signs keys as they stand, unencoded
    entry.folder = "members/bob/r1/";
    struct Case {
        const char* name;
        std::string signedBase;
        bool configured;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"https storage", "https://signed/", true, "https://signed/members/bob/r1/recording.mp4"},
        {"http on this computer", "http://127.0.0.1:4568/", true, "http://127.0.0.1:4568/members/bob/r1/recording.mp4"},
        {"http elsewhere", "http://s3.example.com/", true, std::nullopt},
        {"no storage", "https://signed/", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storage->signedBase = c.signedBase;
        configure([&](TeamSettings& team) { team.bucket = c.configured ? "team" : ""; });
        std::optional<Result<std::string>> answer;
        model.mediaURL(entry, [&](Result<std::string> url) { answer = std::move(url); });
        EXPECT_FALSE(answer) << "answered inside the call";
        queue.runUntil([&] { return answer.has_value(); });
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->ok(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(answer->value(), *c.expected);
        }
    }
}

TEST_F(TeamSyncModelTests, dropsTheAnswersOfReadsThatOutliveTheModel) {
    const SharedEntry entry = teammateEntry();
    storage->objects[entry.folder + "summary.md"] = "notes";
    int answers = 0;
    {
        TeamSyncModel shortLived{TeamSyncModel::Services{
            queue, queue, store, library, keychain,
            [this](const TeamSettings&, const TeamKeychain::Keys&) -> std::shared_ptr<TeamStorage> { return storage; },
            nullptr, nullptr}};
        shortLived.sharedText(entry, "summary.md", [&](Result<std::string>) { ++answers; });
        shortLived.mediaURL(entry, [&](Result<std::string>) { ++answers; });
    }
    queue.runPending();
    queue.runPending();
    EXPECT_EQ(answers, 0);
}

// A member's bucket folder gets its lasting random ending when the member first shares; a new
// name keeps it, and keeping it is no change of where or as whom.
TEST_F(TeamSyncModelTests, givesTheBucketFolderALastingEndingAtTheFirstShare) {
    configure([](TeamSettings& team) { team.folderSuffix.clear(); });
    const TeamSettings before = store.current().team;
    EXPECT_EQ(model.member().second, "ann-lee");
    const std::string id = recording();
    ASSERT_TRUE(share(id));
    const std::string suffix = store.current().team.folderSuffix;
    ASSERT_EQ(suffix.size(), 6u);
    EXPECT_TRUE(store.current().team.hasFolderSuffix()) << suffix;
    EXPECT_EQ(library.load(id)->uploadFolder, "orvel/members/ann-lee-" + suffix + "/" + id + "/");
    EXPECT_TRUE(storage->objects.contains("orvel/shared/ann-lee-" + suffix + "--" + id + ".json"));
    EXPECT_FALSE(model.teamSettingsChanged(before, store.current().team));

    ASSERT_TRUE(share(recording(RecordingInfo::Kind::screen, 5)));
    EXPECT_EQ(store.current().team.folderSuffix, suffix) << "made once";
    configure([](TeamSettings& team) { team.memberName = "Bob Stone"; });
    EXPECT_EQ(model.member().second, "bob-stone-" + suffix);

    // One edited by hand into something that cannot end a folder name is not used.
    configure([](TeamSettings& team) { team.folderSuffix = "/../x"; });
    EXPECT_EQ(model.member().second, "bob-stone");
}

// An entry counts as this computer's only when a recording here was published under it: a
// teammate whose name slugs alike, with a recording of the same second, stays a teammate.
TEST_F(TeamSyncModelTests, ownsOnlyTheEntriesItPublished) {
    const std::string id = recording();
    ASSERT_TRUE(share(id));
    SharedEntry alike = model.shared().front();
    alike.member = "Ánn  Lee";
    alike.memberSlug = "ann-lee";
    alike.folder = "orvel/members/ann-lee/" + id + "/";
    storage->objects["orvel/shared/ann-lee--" + id + ".json"] = alike.encoded();
    refresh();
    ASSERT_EQ(model.shared().size(), 2u);
    for (const SharedEntry& entry : model.shared()) {
        SCOPED_TRACE(entry.member);
        EXPECT_EQ(model.isOwn(entry), entry.memberSlug == "ann-lee-k7x2");
    }
}

// The team storage as teammates' programs reach it: an s3rver bucket, or a scripted server
// that misbehaves, each with its own keys, settings and library per member.
class TeamSyncBucketTests : public ::testing::Test {
protected:
    struct Member {
        Member(TeamSyncBucketTests& test, const std::string& name, const std::string& endpoint,
               HttpSession* session = nullptr)
            : store(test.folder / name / "settings.json"), library{test.folder / name / "Recordings"},
              model(TeamSyncModel::Services{test.queue, test.queue, store, library, keychain,
                                            TeamSyncModel::s3Buckets(session ? *session : test.session, test.queue),
                                            nullptr, nullptr}) {
            TeamKeychain(keychain).saveKeys({S3rverProcess::accessKey, S3rverProcess::secretKey});
            Settings settings = store.current();
            settings.team.endpoint = endpoint;
            settings.team.bucket = "team";
            settings.team.memberName = name;
            store.save(settings);
        }
        MemoryKeychain keychain;
        SettingsStore store;
        RecordingLibrary library;
        TeamSyncModel model;
    };

    // A finished recording started at `start`, to the second.
    std::string recording(Member& member, Date start, const std::string& title) {
        RecordingInfo info = member.library.create(start, RecordingInfo::Kind::screen);
        info.title = title;
        info.duration = 65;
        info.transcript = RecordingInfo::Stage::done;
        member.library.save(info);
        std::ofstream(member.library.file(info.id, info.videoFile)) << title;
        std::ofstream(member.library.file(info.id, "transcript.md")) << title;
        return info.id;
    }

    bool share(Member& member, const std::string& id, bool shared = true) {
        std::optional<bool> outcome;
        member.model.setShared(id, shared, [&](bool succeeded) { outcome = succeeded; });
        queue.runUntil([&] { return outcome.has_value(); });
        return *outcome;
    }

    void refresh(Member& member) {
        bool done = false;
        member.model.refresh([&] { done = true; });
        queue.runUntil([&] { return done; });
    }

    TemporaryFolder folder;
    ManualMainQueue queue;
    HttpSession session{queue};
};

// A bucket of Bob's index entries on a server that keeps its connections open, as S3 does.
// It counts the connections it is reached on, and holds each download until a wave of
// `wave` is in, so that it sees how many a client has under way at once.
class KeepAliveBucket {
public:
    KeepAliveBucket(int entries, int wave)
        : m_wave(wave) {
        for (int index = 0; index < entries; ++index) {
            SharedEntry entry;
            entry.recordingID = "r" + std::to_string(index);
            entry.member = "Bob";
            entry.memberSlug = "bob";
            entry.title = entry.recordingID;
            entry.folder = "orvel/members/bob/" + entry.recordingID + "/";
            entry.videoFile = "video.mp4";
            m_objects["/team/orvel/shared/bob--" + entry.recordingID + ".json"] = entry.encoded();
        }
        m_server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        m_server.set_keep_alive_max_count(100000);
        m_server.set_keep_alive_timeout(120);
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                m_ports.insert(request.remote_port);
            }
            if (request.has_param("list-type")) {
                std::string page = "<ListBucketResult>";
                for (const auto& [path, body] : m_objects)
                    page += "<Key>" + path.substr(std::string("/team/").size()) + "</Key>";
                return response.set_content(page + "</ListBucketResult>", "application/xml");
            }
            const auto found = m_objects.find(request.path);
            if (found == m_objects.end()) {
                response.status = 404;
                return;
            }
            hold();
            m_served += found->second.size();
            response.set_content(found->second, "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~KeepAliveBucket() {
        m_server.stop();
        m_thread.join();
    }

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::size_t connections() const {
        std::lock_guard lock(m_mutex);
        return m_ports.size();
    }
    int mostAtOnce() const {
        std::lock_guard lock(m_mutex);
        return m_most;
    }
    // The bytes of the entries served, bodies alone.
    std::size_t served() const { return m_served; }

private:
    void hold() {
        std::unique_lock lock(m_mutex);
        m_most = std::max(m_most, ++m_inside);
        const long wave = m_waves;
        if (++m_arrived == m_wave) {
            m_arrived = 0;
            ++m_waves;
            m_released.notify_all();
        } else if (!m_released.wait_for(lock, std::chrono::seconds(5), [&] { return m_waves != wave; })) {
            m_arrived = 0; // a short wave goes on by itself
        }
        --m_inside;
    }

    const int m_wave;
    std::map<std::string, std::string> m_objects;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::set<int> m_ports;
    std::atomic<std::size_t> m_served = 0;
    int m_inside = 0;
    int m_most = 0;
    int m_arrived = 0;
    long m_waves = 0;
};

// A refresh keeps the downloads of as many index entries under way as it may, and two
// refreshes in a row go over the same connections: a listing read alone between two waves of
// downloads closes none of those the downloads opened.
TEST_F(TeamSyncBucketTests, refreshesDownloadEightAtOnceOverConnectionsTheyKeep) {
    constexpr int entries = 3 * TeamSyncModel::refreshDownloads;
    KeepAliveBucket bucket(entries, TeamSyncModel::refreshDownloads);
    // Gone before the server, so that it closes what it keeps open.
    HttpSession own(queue);
    Member ann(*this, "Ann Lee", bucket.baseURL(), &own);
    for (int pass = 0; pass < 2; ++pass) {
        refresh(ann);
        ASSERT_EQ(ann.model.shared().size(), std::size_t{entries}) << ann.model.lastError().value_or("");
    }
    EXPECT_EQ(bucket.mostAtOnce(), TeamSyncModel::refreshDownloads);
    EXPECT_EQ(bucket.connections(), std::size_t{HttpSession::maxHostConnections});
    const auto counts = own.counts();
    EXPECT_EQ(counts.transfers, std::uint64_t{2 * (entries + 1)});
    EXPECT_EQ(counts.connections, bucket.connections()) << "the session counts the connections it opens";
    EXPECT_GT(counts.bytesReceived, bucket.served()) << "bodies and their headers";
    EXPECT_GT(counts.bytesSent, std::uint64_t{0});
}

// "Dan Roe" and "dán  röe" slug alike; sharing recordings started in the same second, each
// keeps its own folder and entry, unsharing one leaves the other, and each program counts only
// its own entry as its own.
TEST_F(TeamSyncBucketTests, membersWhoseNamesSlugAlikeKeepTheirRecordingsApart) {
    if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
        GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
    S3rverProcess server(TOVRIN_SOURCE_DIR, folder / "s3rver");
    ASSERT_TRUE(server.running()) << server.log();
    // The server refuses requests signed at a time far from its own.
    queue.setNow(std::chrono::system_clock::now());
    Member dan(*this, "Dan Roe", server.endpoint());
    Member other(*this, "dán  röe", server.endpoint());
    const Date start = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const std::string id = recording(dan, start, "Dan's demo");
    ASSERT_EQ(recording(other, start, "The other demo"), id);
    ASSERT_TRUE(share(dan, id)) << dan.model.lastError().value_or("");
    ASSERT_TRUE(share(other, id)) << other.model.lastError().value_or("");

    for (Member* member : {&dan, &other}) {
        SCOPED_TRACE(member->store.current().team.memberName);
        refresh(*member);
        ASSERT_EQ(member->model.shared().size(), 2u) << member->model.lastError().value_or("");
        for (const SharedEntry& entry : member->model.shared()) {
            SCOPED_TRACE(entry.title);
            const bool mine = entry.title == (member == &dan ? "Dan's demo" : "The other demo");
            EXPECT_EQ(member->model.isOwn(entry), mine);
            EXPECT_TRUE(entry.memberSlug.starts_with("dan-roe-")) << entry.memberSlug;
        }
    }
    std::optional<Result<std::vector<std::string>>> keys;
    server.client(session, queue).list("orvel/members/", [&](auto listed) { keys = std::move(listed); });
    queue.runUntil([&] { return keys.has_value(); });
    ASSERT_TRUE(*keys);
    EXPECT_EQ(keys->value().size(), 6u) << "media, record and transcript of each";

    ASSERT_TRUE(share(dan, id, false));
    refresh(other);
    ASSERT_EQ(other.model.shared().size(), 1u);
    EXPECT_EQ(other.model.shared().front().title, "The other demo");
    EXPECT_TRUE(other.model.isOwn(other.model.shared().front()));
    refresh(dan);
    ASSERT_EQ(dan.model.shared().size(), 1u);
    EXPECT_FALSE(dan.model.isOwn(dan.model.shared().front()));
}

// A key listed over and over is read and shown once, and a storage that drips its answers
// for ever cannot hold a refresh past its deadline: the refresh fails and keeps its list.
TEST_F(TeamSyncBucketTests, aRefreshReadsEachKeyOnceAndEndsInTime) {
    SharedEntry entry;
    entry.recordingID = "r1";
    entry.member = "Bob";
    entry.memberSlug = "bob";
    entry.title = "Review";
    entry.folder = "orvel/members/bob/r1/";
    entry.videoFile = "video.mp4";
    std::atomic<bool> dripping = false;
    FaultHTTPServer server([&](const std::string&, const std::string& target, int) -> FaultHTTPServer::Reply {
        if (target.starts_with("/team/?")) {
            std::string page = "<ListBucketResult>";
            for (int index = 0; index < 1500; ++index)
                page += dripping ? "<Key>orvel/shared/bob--d" + std::to_string(index) + ".json</Key>"
                                 : "<Key>orvel/shared/bob--r1.json</Key>";
            if (target.find("continuation-token") == std::string::npos)
                page += "<NextContinuationToken>p2</NextContinuationToken>";
            return {200, page + "</ListBucketResult>"};
        }
        if (dripping) return {200, "{", 0, " ", 200};
        return {200, entry.encoded()};
    });
    Member ann(*this, "Ann Lee", server.baseURL());
    refresh(ann);
    ASSERT_EQ(ann.model.shared().size(), 1u) << ann.model.lastError().value_or("");
    std::size_t gets = 0;
    for (const std::string& request : server.requests())
        gets += request.starts_with("GET /team/orvel/shared/") ? 1 : 0;
    EXPECT_EQ(gets, 1u);

    dripping = true;
    LogCapture log;
    bool done = false;
    ann.model.refresh([&] { done = true; });
    // The server sees the pages and the first downloads; nothing comes back to the queue.
    const std::size_t expected = 3 + 2 + TeamSyncModel::refreshDownloads;
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (server.requests().size() < expected && std::chrono::steady_clock::now() < limit) {
        queue.runPending();
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(server.requests().size(), expected);
    queue.advanceBy(TeamSyncModel::refreshDeadline - std::chrono::seconds(1));
    EXPECT_FALSE(done);
    queue.advanceBy(std::chrono::seconds(1));
    EXPECT_TRUE(done);
    EXPECT_EQ(ann.model.lastError(),
              "Could not list the team's recordings: the team storage did not answer within 3 minutes.");
    EXPECT_FALSE(ann.model.refreshing());
    ASSERT_EQ(ann.model.shared().size(), 1u) << "the list stays as it was";
    EXPECT_TRUE(log.contains("team: the refresh ran out of time with 0 of 1500 index entries read"));
}

} // namespace
} // namespace tovrin
