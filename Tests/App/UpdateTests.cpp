#include "OrvelCore/App/Updater.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/App/UpdateInstaller.hpp"
#include "OrvelCore/App/UpdateSignature.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/StaticHTTPSServer.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Kind = UpdateState::Kind;

// A throwaway Ed25519 signing key made for one test.
class SigningKey {
public:
    SigningKey()
        : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~SigningKey() { EVP_PKEY_free(m_key); }

    std::string publicKey() const {
        std::string bytes(32, '\0');
        std::size_t length = bytes.size();
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(bytes.data()), &length);
        return bytes;
    }
    std::string sign(const std::string& message) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        std::string signature(64, '\0');
        std::size_t length = signature.size();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(context);
        return signature;
    }

private:
    EVP_PKEY* m_key;
};

std::string base64(const std::string& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// A zip of the given files (name → contents and Unix mode), read back as bytes.
std::string zipOf(const std::filesystem::path& file,
                  const std::map<std::string, std::pair<std::string, mode_t>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    std::deque<std::string> buffers; // read by zip_close, so they stay until then, in place
    for (const auto& [name, entry] : entries) {
        const std::string& copy = buffers.emplace_back(entry.first);
        zip_source_t* source = zip_source_buffer(archive, copy.data(), copy.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(entry.second) << 16);
    }
    zip_close(archive);
    return *readFile(file);
}

TEST(UpdateStateTests, versionsCompareAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"1.2.3", "1.2.10", -1}, {"1.10", "1.9", 1},     {"1.2", "1.2.0", 0},    {"2", "10", -1},
        {"1.2b1", "1.2", -1},    {"1.2b1", "1.2.1", -1}, {"1.2rc1", "1.2b2", 1}, {"0.1.0", "0.1.0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int result = compareVersions(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.expected);
    }
}

TEST(UpdateStateTests, nextStateTable) {
    const auto none = UpdateState::none();
    const auto available = UpdateState::available("1.5");
    const auto ready = UpdateState::ready("1.5");
    const auto installing = UpdateState::installing("1.5");
    const auto newer = UpdateEvent::found("2.0", "1.0");
    const auto older = UpdateEvent::found("1.2", "1.0");
    const auto notNewerThanRunning = UpdateEvent::found("1.0", "1.0");
    const auto downloaded = UpdateEvent::downloaded("2.0", "1.0");
    struct Case {
        const char* name;
        UpdateState from;
        UpdateEvent event;
        UpdateState expected;
    };
    const Case cases[] = {
        {"found from none", none, newer, UpdateState::available("2.0")},
        {"found replaces available", available, newer, UpdateState::available("2.0")},
        {"found newer than ready", ready, newer, UpdateState::available("2.0")},
        {"found older than ready", ready, older, ready},
        {"found while installing", installing, newer, installing},
        {"found not newer than running", none, notNewerThanRunning, none},
        {"downloaded from none", none, downloaded, UpdateState::ready("2.0")},
        {"downloaded while installing", installing, downloaded, UpdateState::ready("2.0")},
        {"downloaded not newer", available, UpdateEvent::downloaded("1.0", "1.0"), available},
        {"not found clears available", available, UpdateEvent::of(UpdateEvent::Kind::notFound), none},
        {"not found keeps ready", ready, UpdateEvent::of(UpdateEvent::Kind::notFound), ready},
        {"installing from none", none, UpdateEvent::of(UpdateEvent::Kind::installing), none},
        {"installing from available", available, UpdateEvent::of(UpdateEvent::Kind::installing), installing},
        {"installing from ready", ready, UpdateEvent::of(UpdateEvent::Kind::installing), installing},
        {"aborted keeps available", available, UpdateEvent::of(UpdateEvent::Kind::aborted), available},
        {"aborted returns to ready", installing, UpdateEvent::of(UpdateEvent::Kind::aborted), ready},
        {"skipped clears a download", ready, UpdateEvent::of(UpdateEvent::Kind::skipped), none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextUpdateState(c.from, c.event), c.expected);
    }
}

TEST(UpdateStateTests, menuTexts) {
    EXPECT_EQ(menuText(UpdateState::none(), false), std::nullopt);
    EXPECT_EQ(menuText(UpdateState::available("2.0"), false),
              (UpdateMenuText{"Update to Tovrin 2.0…", "A new version is available", true}));
    EXPECT_EQ(menuText(UpdateState::ready("2.0"), false),
              (UpdateMenuText{"Restart to Update", "Tovrin 2.0 is ready", true}));
    EXPECT_EQ(menuText(UpdateState::ready("2.0"), true),
              (UpdateMenuText{"Restart to Update", "Tovrin 2.0 · after this recording", false}));
    EXPECT_EQ(menuText(UpdateState::installing("2.0"), false), (UpdateMenuText{"Updating…", "Tovrin 2.0", false}));
}

TEST(UpdateStateTests, statusPublishesOnlyChanges) {
    UpdateStatus status;
    int published = 0;
    auto connection = status.changed.connect([&] { ++published; });
    status.apply(UpdateEvent::of(UpdateEvent::Kind::notFound));
    EXPECT_EQ(published, 0);
    status.apply(UpdateEvent::found("2.0", "1.0"));
    status.apply(UpdateEvent::found("2.0", "1.0"));
    EXPECT_EQ(published, 1);
    status.setBusy(true);
    status.setBusy(true);
    EXPECT_EQ(published, 2);
}

TEST(UpdateConfigurationTests, disabledReasons) {
    const std::string key = base64(std::string(32, 'k'));
    const std::string feed = "https://updates.example.com/feed.json";
    struct Case {
        const char* name;
        UpdateConfiguration configuration;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"on", {"1.2.3", feed, key}, std::nullopt},
        {"no version", {"", feed, key}, "development build without a version"},
        {"letter", {"1.2a", feed, key}, "development build 1.2a"},
        {"two dots", {"1..2", feed, key}, "development build 1..2"},
        {"no feed", {"1.2", "", key}, "no TOVRIN_UPDATE_FEED"},
        {"feed without scheme", {"1.2", "updates.example.com/feed", key}, "no TOVRIN_UPDATE_FEED"},
        {"plain http feed", {"1.2", "http://updates.example.com/feed.json", key}, "no TOVRIN_UPDATE_FEED"},
        {"short key", {"1.2", feed, base64(std::string(31, 'k'))}, "TOVRIN_UPDATE_PUBLIC_KEY is not set to a real key"},
        {"long key", {"1.2", feed, base64(std::string(33, 'k'))}, "TOVRIN_UPDATE_PUBLIC_KEY is not set to a real key"},
        {"not Base64", {"1.2", feed, "not base64!"}, "TOVRIN_UPDATE_PUBLIC_KEY is not set to a real key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.configuration.disabledReason(), c.expected);
    }
}

TEST(UpdateSignatureTests, checksTheSignatureOfTheWholeMessage) {
    SigningKey key;
    const std::string message = "archive bytes";
    const std::string signature = key.sign(message);
    EXPECT_TRUE(UpdateSignature::verify(key.publicKey(), message, signature));
    EXPECT_FALSE(UpdateSignature::verify(key.publicKey(), message + "!", signature));
    EXPECT_FALSE(UpdateSignature::verify(SigningKey().publicKey(), message, signature));
    EXPECT_FALSE(UpdateSignature::verify(key.publicKey(), message, signature.substr(1)));
    EXPECT_EQ(UpdateSignature::decodeBase64(base64(signature)), signature);
    EXPECT_EQ(UpdateSignature::decodeBase64("abc"), std::nullopt);
}

TEST(UpdateFeedTests, readsItemsAndPicksTheNewest) {
    const auto feed = UpdateFeed::parse(R"({"items": [
        {"version": "1.9", "url": "https://x/a.zip", "signature": "c2ln"},
        {"version": "1.10", "url": "https://x/b.zip", "length": 12, "signature": "c2ln"},
        {"version": "3.0", "url": "https://x/c.zip"},
        "junk"]})");
    ASSERT_EQ(feed.items.size(), 2u);
    EXPECT_EQ(feed.newest()->version, "1.10");
    EXPECT_EQ(feed.newest()->length, 12);
    EXPECT_THROW(UpdateFeed::parse("[1]"), DecodingError);
    EXPECT_THROW(UpdateFeed::parse(R"({"items": 3})"), DecodingError);
}

// A length the feed gives is an integer in range or the feed is refused.
TEST(UpdateFeedTests, aLengthIsAnIntegerInRangeOrTheFeedIsRefused) {
    const struct {
        const char* length;
        std::optional<std::int64_t> read;
    } cases[] = {
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"-1", -1},
        {"9223372036854775808.0", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"9223372036854775807", 9223372036854775807LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text = std::string(R"({"items": [{"version": "2.0", "url": "https://x/a.zip", "length": )") +
                                 c.length + R"(, "signature": "c2ln"}]})";
        if (c.read) {
            EXPECT_EQ(UpdateFeed::parse(text).newest()->length, c.read);
        } else {
            EXPECT_THROW(UpdateFeed::parse(text), DecodingError);
        }
    }
}

// An updater of version 1.0.0 reading a feed from a local HTTPS server, signed with a
// throwaway key, installing into a folder that stands for the installed tree.
struct UpdaterFixture : ::testing::Test {
    TemporaryFolder folder;
    StaticHTTPSServer server{folder.path()};
    SigningKey key;
    ManualMainQueue queue;
    UpdateStatus status;
    bool relaunched = false;
    bool confirm = true;
    std::vector<std::string> asked;

    std::unique_ptr<Updater> make() {
        std::filesystem::create_directories(folder / "tree" / "bin");
        writeFileAtomically(folder / "tree" / "bin" / "tovrin", "old program", 0755);
        const std::string authority = server.authorityFile();
        return std::make_unique<Updater>(Updater::Services{
            .mainQueue = queue,
            .status = status,
            .configuration = {"1.0.0", server.baseURL() + "/feed.json", base64(key.publicKey())},
            .downloadFolder = folder / "caches" / "updates",
            .installedTree = folder / "tree",
            .environment = [authority](std::string_view name) -> std::optional<std::string> {
                if (name == "TOVRIN_TEST_CA") return authority;
                return std::nullopt;
            },
            .confirmRestart =
                [this](const std::string& version) {
                    asked.push_back(version);
                    return confirm;
                },
            .relaunch = [this] { relaunched = true; },
        });
    }

    void publish(const std::string& version, const std::string& archive, const std::string& signature) {
        server.put("/tovrin.zip", archive);
        server.put("/feed.json", R"({"items": [{"version": ")" + version + R"(", "url": ")" + server.baseURL() +
                                     R"(/tovrin.zip", "length": )" + std::to_string(archive.size()) +
                                     R"(, "signature": ")" + base64(signature) + R"("}]})");
    }

    std::string archive() {
        return zipOf(folder / "made.zip",
                     {{"bin/tovrin", {"new program", 0100755}}, {"share/tovrin/README", {"notes", 0100644}}});
    }

    void turnUntilIdle(Updater& updater) {
        queue.runUntil([&] { return !updater.isChecking(); });
    }
};

TEST_F(UpdaterFixture, findsDownloadsVerifiesAndInstallsANewerVersion) {
    LogCapture log;
    const std::string bytes = archive();
    publish("1.1.0", bytes, key.sign(bytes));
    auto updater = make();
    ASSERT_TRUE(updater->start());
    EXPECT_TRUE(log.contains("updates on: checking " + server.baseURL() + "/feed.json every 24h"));
    queue.advanceBy(60s);
    turnUntilIdle(*updater);
    EXPECT_EQ(status.state(), UpdateState::ready("1.1.0"));
    EXPECT_TRUE(log.contains("updates: 1.1.0 downloaded, ready to install"));

    updater->installReady(true);
    EXPECT_EQ(asked, (std::vector<std::string>{"1.1.0"}));
    EXPECT_EQ(status.state(), UpdateState::installing("1.1.0"));
    queue.runUntil([&] { return relaunched; });
    EXPECT_EQ(readFile(folder / "tree" / "bin" / "tovrin"), "new program");
    EXPECT_EQ(readFile(folder / "tree" / "share" / "tovrin" / "README"), "notes");
    EXPECT_NE(std::filesystem::status(folder / "tree" / "bin" / "tovrin").permissions() &
                  std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    EXPECT_TRUE(log.contains("updates: installing 1.1.0 and relaunching"));
}

TEST_F(UpdaterFixture, anArchiveSignedWithAnotherKeyIsNeverKept) {
    LogCapture log;
    const std::string bytes = archive();
    publish("1.1.0", bytes, SigningKey().sign(bytes));
    auto updater = make();
    updater->start();
    updater->checkNow();
    turnUntilIdle(*updater);
    EXPECT_EQ(status.state(), UpdateState::available("1.1.0"));
    EXPECT_TRUE(log.contains("is not signed with this build's key"));
    EXPECT_FALSE(std::filesystem::exists(folder / "caches" / "updates" / "update.zip"));
    updater->installReady(false);
    turnUntilIdle(*updater);
    EXPECT_EQ(readFile(folder / "tree" / "bin" / "tovrin"), "old program");
    EXPECT_FALSE(relaunched);
}

TEST_F(UpdaterFixture, anArchiveChangedAfterItsCheckIsNotUnpacked) {
    LogCapture log;
    const std::string bytes = archive();
    publish("1.1.0", bytes, key.sign(bytes));
    auto updater = make();
    updater->start();
    updater->checkNow();
    turnUntilIdle(*updater);
    ASSERT_EQ(status.state().kind, Kind::ready);
    writeFileAtomically(folder / "caches" / "updates" / "update.zip",
                        zipOf(folder / "evil.zip", {{"bin/tovrin", {"evil", 0100755}}}));
    updater->installReady(false);
    queue.runUntil([&] { return status.state().kind == Kind::ready; });
    EXPECT_EQ(readFile(folder / "tree" / "bin" / "tovrin"), "old program");
    EXPECT_TRUE(log.contains("updates: couldn't install"));
    EXPECT_FALSE(relaunched);

    // Asked again, it fetches and checks the archive anew, and then installs it.
    updater->installReady(false);
    turnUntilIdle(*updater);
    EXPECT_EQ(status.state(), UpdateState::ready("1.1.0"));
    EXPECT_FALSE(relaunched);
    updater->installReady(false);
    queue.runUntil([&] { return relaunched; });
    EXPECT_EQ(readFile(folder / "tree" / "bin" / "tovrin"), "new program");
}

TEST_F(UpdaterFixture, nothingNewerLeavesNothingToOffer) {
    LogCapture log;
    const std::string bytes = archive();
    publish("1.0.0", bytes, key.sign(bytes));
    auto updater = make();
    updater->start();
    updater->checkNow();
    turnUntilIdle(*updater);
    EXPECT_EQ(status.state(), UpdateState::none());
    EXPECT_FALSE(log.contains("warning"));
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/feed.json"}));
}

TEST_F(UpdaterFixture, aRecordingOrARefusalKeepsTheUpdateWaiting) {
    const std::string bytes = archive();
    publish("1.1.0", bytes, key.sign(bytes));
    auto updater = make();
    updater->start();
    updater->checkNow();
    turnUntilIdle(*updater);
    status.setBusy(true);
    updater->installReady(false);
    EXPECT_EQ(status.state(), UpdateState::ready("1.1.0"));
    status.setBusy(false);
    confirm = false;
    updater->installReady(true);
    EXPECT_EQ(status.state(), UpdateState::ready("1.1.0"));
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(UpdaterFixture, offWhenTheBuildHasNoVersion) {
    LogCapture log;
    Updater updater({.mainQueue = queue,
                     .status = status,
                     .configuration = {"", "https://x/feed.json", base64(key.publicKey())},
                     .downloadFolder = folder / "d"});
    EXPECT_FALSE(updater.start());
    EXPECT_FALSE(updater.isRunning());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"updates off: development build without a version"}));
}

TEST(UpdateInstallerTests, refusesEntriesOutsideTheTreeAndLinks) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder / "tree");
    for (const char* name : {"../escape", "/absolute", "bin/../../escape"}) {
        SCOPED_TRACE(name);
        zipOf(folder / "bad.zip", {{name, {"x", 0100644}}});
        EXPECT_THROW(UpdateInstaller::install(folder / "bad.zip", folder / "tree"), UpdateInstallError);
    }
    zipOf(folder / "link.zip", {{"bin/tovrin", {"/etc/passwd", 0120777}}});
    EXPECT_THROW(UpdateInstaller::install(folder / "link.zip", folder / "tree"), UpdateInstallError);
    EXPECT_FALSE(std::filesystem::exists(folder / "escape"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "tree"));
}

// Every path under `tree` with its contents ("" for a folder).
std::map<std::string, std::string> treeOf(const std::filesystem::path& tree) {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
        const auto name = std::filesystem::relative(entry.path(), tree).string();
        found[name] = entry.is_directory() ? "" : readFile(entry.path()).value_or("?");
    }
    return found;
}

// A folder of the installed tree that is a link would take the new files wherever it points.
TEST(UpdateInstallerTests, refusesATreeWhoseFoldersAreLinks) {
    struct Case {
        const char* name;
        const char* link;  // the folder of the tree that is a link to a folder elsewhere
        const char* entry; // the archive's one file, below that folder
    };
    const Case cases[] = {
        {"a folder at the top", "bin", "bin/tovrin"},
        {"a folder deeper in", "share/tovrin", "share/tovrin/data/words.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const auto tree = folder / "tree";
        const auto elsewhere = folder / "elsewhere";
        std::filesystem::create_directories(elsewhere / "data");
        std::filesystem::create_directories((tree / c.link).parent_path());
        std::filesystem::create_directory_symlink(elsewhere, tree / c.link);
        const auto before = treeOf(tree);
        zipOf(folder / "update.zip", {{c.entry, {"new", 0100755}}});
        EXPECT_THROW(UpdateInstaller::install(folder / "update.zip", tree), UpdateInstallError);
        EXPECT_EQ(treeOf(elsewhere), (std::map<std::string, std::string>{{"data", ""}}))
            << "nothing written through the link";
        EXPECT_EQ(treeOf(tree), before);
        EXPECT_FALSE(std::filesystem::exists(tree / ".tovrin-update.json"));
    }
}

TEST(UpdateInstallerTests, aFailureHalfwayPutsBackWhatWasReplacedAndLeavesNothingStaged) {
    TemporaryFolder folder;
    const auto tree = folder / "tree";
    std::filesystem::create_directories(tree / "bin");
    std::filesystem::create_directories(tree / "lib");
    std::filesystem::create_directories(tree / "share" / "tovrin" / "data");
    writeFileAtomically(tree / "bin" / "tovrin", "old program");
    writeFileAtomically(tree / "lib" / "libtovrin.so", "old library");
    const auto before = treeOf(tree);

    // The last entry's place is a folder, which no file can replace.
    zipOf(folder / "update.zip", {{"bin/tovrin", {"new program", 0100755}},
                                  {"lib/libtovrin.so", {"new library", 0100644}},
                                  {"new/file", {"new", 0100644}},
                                  {"share/tovrin/data", {"a file", 0100644}}});
    EXPECT_ANY_THROW(UpdateInstaller::install(folder / "update.zip", tree));
    EXPECT_EQ(treeOf(tree), before);

    zipOf(folder / "update.zip", {{"bin/tovrin", {"new program", 0100755}}, {"new/file", {"new", 0100644}}});
    UpdateInstaller::install(folder / "update.zip", tree);
    auto after = before;
    after["bin/tovrin"] = "new program";
    after["new"] = "";
    after["new/file"] = "new";
    EXPECT_EQ(treeOf(tree), after);
}

TEST(UpdateInstallerTests, anArchiveNamingOnePlaceTwiceOrAsTheInstallersOwnFilesIsRefusedBeforeAnythingIsWritten) {
    TemporaryFolder folder;
    const auto tree = folder / "tree";
    std::filesystem::create_directories(tree / "bin");
    writeFileAtomically(tree / "bin" / "tovrin", "old program");
    const auto before = treeOf(tree);
    struct Case {
        const char* name;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"the same name twice", {"bin/tovrin", "bin/tovrin"}},
        {"a doubled slash", {"bin/tovrin", "bin//tovrin"}},
        {"a folder's trailing slash", {"share/tovrin/", "share//tovrin/"}},
        // Names the installer gives its own files beside another: staged over, or taken for it.
        {"the staging name of another entry", {"bin/.tovrin.update", "bin/tovrin"}},
        {"the kept name of another entry", {"bin/tovrin", "bin/.tovrin.previous"}},
        {"a folder named as the installer names its files", {"bin/.tovrin.update/x", "bin/tovrin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // libzip will not write one name twice; Python's zipfile does, as any hand-made archive can.
        std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
        for (const std::string& name : c.names)
            script += "z.writestr('" + name + "', 'new program')\n";
        script += "z.close()\n";
        const std::string command = "python3 -W ignore -c \"" + script + "\" '" + (folder / "twice.zip").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_THROW(UpdateInstaller::install(folder / "twice.zip", tree), UpdateInstallError);
        EXPECT_EQ(treeOf(tree), before);
    }
}

// An install killed halfway, as a crash or a power cut would, is settled at the next start:
// finished when its files were being renamed into place, undone while they were being written.
TEST(UpdateInstallerTests, anInstallKilledHalfwayIsFinishedOrUndoneByTheNextStart) {
    TemporaryFolder folder;
    const auto tree = folder / "tree";
    std::map<std::string, std::pair<std::string, mode_t>> entries;
    std::filesystem::create_directories(tree / "share");
    for (int index = 0; index < 3000; ++index) {
        const std::string name = "share/file-" + std::to_string(index);
        writeFileAtomically(tree / name, "old " + std::to_string(index));
        entries[name] = {"new " + std::to_string(index), 0100644};
    }
    entries["added/file"] = {"added", 0100644};
    zipOf(folder / "update.zip", entries);
    const auto before = treeOf(tree);
    auto after = before;
    for (const auto& [name, entry] : entries)
        after[name] = entry.first;
    after["added"] = "";

    struct Case {
        const char* name;
        const char* killedWhile; // the stage the install's record names when the child is killed
        const char* seen;        // a file of the install that shows it is halfway through that stage
        const std::map<std::string, std::string>& expected;
    };
    const Case cases[] = {{"killed while renaming", "committing", "share/.file-1000.previous", after},
                          {"killed while staging", "staging", "share/.file-2000.update", before}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool killedHalfway = false;
        for (int attempt = 0; attempt < 5 && !killedHalfway; ++attempt) {
            UpdateInstaller::recover(tree);
            ASSERT_EQ(treeOf(tree), before) << "each attempt starts from the old program";
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                try {
                    UpdateInstaller::install(folder / "update.zip", tree);
                } catch (...) {
                }
                _exit(0);
            }
            const auto journal = tree / ".tovrin-update.json";
            const std::string wanted = std::string("\"stage\":\"") + c.killedWhile + "\"";
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (std::chrono::steady_clock::now() < deadline) {
                std::optional<std::string> text;
                try {
                    text = readFile(journal);
                } catch (...) {
                }
                if (std::filesystem::exists(tree / c.seen) && text && text->find(wanted) != std::string::npos) {
                    ::kill(child, SIGKILL);
                    break;
                }
                int status = 0;
                if (waitpid(child, &status, WNOHANG) == child) break; // finished before it was seen
            }
            ::kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            killedHalfway = std::filesystem::exists(journal);
            if (!killedHalfway) {
                // It finished first: put the old program back and try again.
                for (const auto& [name, contents] : before)
                    if (!contents.empty()) writeFileAtomically(tree / name, contents);
                std::filesystem::remove_all(tree / "added");
            }
        }
        ASSERT_TRUE(killedHalfway) << "the install always finished before it could be killed";
        LogCapture log;
        UpdateInstaller::recover(tree);
        EXPECT_EQ(treeOf(tree), c.expected) << "no staged or kept file is left, and the program is whole";
        EXPECT_EQ(log.lines().size(), 1u);
        if (c.expected == after) {
            for (const auto& [name, contents] : before)
                if (!contents.empty()) writeFileAtomically(tree / name, contents);
            std::filesystem::remove_all(tree / "added");
        }
    }
}

} // namespace
} // namespace tovrin
