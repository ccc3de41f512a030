#include "OrvelCore/Dictation/DictionaryStore.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <fstream>

#include "OrvelCore/Foundation/Paths.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string read(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void touch(const fs::path& file, int secondsLater) {
    const auto time = fs::last_write_time(file);
    fs::last_write_time(file, time + std::chrono::seconds(secondsLater));
}

class DictionaryStoreTest : public ::testing::Test {
protected:
    DictionaryStoreTest()
        : file(folder / "config" / "dictionary")
        , store(file, [this](const std::string& text) { warnings.push_back(text); }) {
        fs::create_directories(file.parent_path());
    }

    std::vector<std::string> terms() { return store.current().dictionary.terms; }

    TemporaryFolder folder;
    fs::path file;
    std::vector<std::string> warnings;
    DictionaryStore store;
    LogCapture log;
};

TEST_F(DictionaryStoreTest, aMissingFileIsEmptyQuietlyAndARemovedOneIsSaidOnce) {
    EXPECT_TRUE(terms().empty());
    EXPECT_TRUE(warnings.empty());
    write(file, "Git\n");
    EXPECT_EQ(terms(), std::vector<std::string>{"Git"});
    EXPECT_TRUE(log.contains("dictionary: 1 words \u00B7 0 with replacements"));
    fs::remove(file);
    EXPECT_TRUE(terms().empty()) << "the last good dictionary is not kept for a removed file";
    EXPECT_TRUE(terms().empty());
    EXPECT_EQ(warnings, std::vector<std::string>{file.string() + " was removed; dictionary is empty"});
}

TEST_F(DictionaryStoreTest, aFileThatDoesNotParseKeepsTheLastGoodVersionAndIsReportedOnce) {
    write(file, "Git\n");
    ASSERT_EQ(terms(), std::vector<std::string>{"Git"});
    write(file, "Git\nbad, row\n");
    touch(file, 5);
    EXPECT_EQ(terms(), std::vector<std::string>{"Git"});
    EXPECT_EQ(terms(), std::vector<std::string>{"Git"});
    EXPECT_EQ(warnings, std::vector<std::string>{"dictionary not loaded, line 2: separate the word from Replaces "
                                                 "with two spaces or a tab; keeping the last good version"});
    write(file, "Git\ngood  row\n");
    touch(file, 10);
    EXPECT_EQ(terms(), (std::vector<std::string>{"Git", "good"}));
    EXPECT_EQ(store.current().replacer.apply("row"), "good");
}

TEST_F(DictionaryStoreTest, touchingTheFileReadsItAgain) {
    write(file, "Git\n");
    terms();
    touch(file, 3);
    terms();
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "dictionary: 1 words \u00B7 0 with replacements"), 2);
}

TEST_F(DictionaryStoreTest, refusesFilesThatCannotBeReadSafelyAndSaysEachOnce) {
    write(file, "Git\n");
    ASSERT_EQ(terms(), std::vector<std::string>{"Git"});

    const fs::path target = folder / "elsewhere";
    write(target, "Linked\n");
    fs::remove(file);
    fs::create_symlink(target, file);
    EXPECT_EQ(terms(), std::vector<std::string>{"Linked"}) << "a link to a regular file is read through";

    fs::remove(target);
    EXPECT_EQ(terms(), std::vector<std::string>{"Linked"});
    EXPECT_EQ(terms(), std::vector<std::string>{"Linked"});
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(terms(), std::vector<std::string>{"Linked"});
    const std::string real = fs::canonical(file).string();
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            file.string() + " points to " + target.string() +
                                ", which doesn't exist; keeping the last good dictionary",
                            real + " is not a regular file; keeping the last good dictionary",
                        }));
}

TEST_F(DictionaryStoreTest, refusesAFileLargerThanTheLimitButReadsOneOfExactlyIt) {
    std::string text = "Git\n";
    text.resize(DictionaryStore::largestFile, '#');
    text.back() = '\n';
    write(file, text);
    EXPECT_EQ(terms(), std::vector<std::string>{"Git"});
    write(file, text + "x");
    EXPECT_EQ(terms(), std::vector<std::string>{"Git"});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], fs::canonical(file).string() + " is larger than 1024 KB; keeping the last good dictionary");
}

TEST_F(DictionaryStoreTest, refusesAFileOwnedBySomeoneElse) {
    if (::getuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
    write(file, "Git\n");
    ASSERT_EQ(::chown(file.c_str(), 12345, 12345), 0);
    EXPECT_TRUE(terms().empty());
    EXPECT_EQ(warnings, std::vector<std::string>{fs::canonical(file).string() +
                                                 " is not owned by you; keeping the last good dictionary"});
}

TEST_F(DictionaryStoreTest, createIfMissingMakesAPrivateFileInAPrivateFolderOnce) {
    const fs::path fresh = folder / "new" / "config" / "dictionary";
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    DictionaryStore creating(fresh);
    EXPECT_TRUE(creating.createIfMissing());
    EXPECT_EQ(read(fresh), UserDictionary::defaultFileText());
    struct stat status {};
    ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Every folder it had to make is owner-only, the intermediate ones too; one that was
    // there already keeps its mode.
    for (const fs::path& made : {fresh.parent_path(), fresh.parent_path().parent_path()}) {
        SCOPED_TRACE(made.string());
        ASSERT_EQ(::stat(made.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
    ASSERT_EQ(::stat(folder.path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u);
    EXPECT_TRUE(log.contains("created " + fresh.string() + " with an example row"));
    EXPECT_FALSE(creating.createIfMissing());
}

TEST_F(DictionaryStoreTest, createIfMissingLeavesADanglingLinkAlone) {
    fs::create_symlink(folder / "nowhere", file);
    EXPECT_FALSE(store.createIfMissing());
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(DictionaryStoreTest, createIfMissingRemovesAFileItCouldNotWrite) {
    // A file-size limit below the default text makes the write fail halfway.
    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool created = store.createIfMissing();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(created);
    EXPECT_FALSE(Paths::fileType(file)) << "a partial file would be read as the user's dictionary";
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("couldn't write " + file.string() + ": ", 0), 0u);
}

class DictionaryMigrationTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    fs::path text = folder / "dictionary";
    fs::path former = folder / "dictionary.json";
    LogCapture log;
};

TEST_F(DictionaryMigrationTest, convertsTheFormerFileAndMovesItAside) {
    write(former, R"({"terms": ["Git", "a,b"], "replacements": [{"from": ["g it"], "to": "Git"}],
                      "examples": {"en": "Hello there.", "fr": "  "}})");
    const auto outcome = DictionaryStore::migrateLegacy(text, former);
    EXPECT_EQ(outcome.kind, DictionaryMigrationOutcome::Kind::converted);
    EXPECT_EQ(outcome.examples, (std::map<std::string, std::string>{{"en", "Hello there."}}));
    EXPECT_EQ(UserDictionary::parse(read(text)).terms, std::vector<std::string>{"Git"});
    EXPECT_FALSE(fs::exists(former));
    EXPECT_TRUE(fs::exists(folder / "dictionary.json.bak"));
    EXPECT_TRUE(log.contains("dictionary: converted dictionary.json to dictionary: 1 words, 1 replacements, "
                             "1 example sentences, 1 entries skipped"));
    struct stat status {};
    ASSERT_EQ(::stat(text.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(DictionaryMigrationTest, hasNothingToConvertWithoutAFormerFileOrWithATextFile) {
    EXPECT_EQ(DictionaryStore::migrateLegacy(text, former).kind, DictionaryMigrationOutcome::Kind::nothingToConvert);
    EXPECT_FALSE(fs::exists(text));
    write(former, "[]");
    write(text, "Mine\n");
    EXPECT_EQ(DictionaryStore::migrateLegacy(text, former).kind, DictionaryMigrationOutcome::Kind::nothingToConvert);
    EXPECT_TRUE(fs::exists(former));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(DictionaryMigrationTest, aFormerFileThatCannotBeConvertedIsLeftAloneWithOneWarning) {
    struct Case {
        const char* name;
        const char* content;
        std::string warning;
    };
    const Case cases[] = {
        {"an array", "[1]",
         "warning: dictionary.json not converted, the top level must be an object; fix it and "
         "relaunch Tovrin"},
        {"syntax error", "{\n  \"terms\": [x]}",
         "warning: dictionary.json not converted, invalid JSON at line 2, column 13; fix it and relaunch Tovrin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture lines;
        write(former, c.content);
        EXPECT_EQ(DictionaryStore::migrateLegacy(text, former).kind, DictionaryMigrationOutcome::Kind::notConverted);
        EXPECT_EQ(lines.lines(), std::vector<std::string>{c.warning});
        EXPECT_FALSE(fs::exists(text));
        EXPECT_TRUE(fs::exists(former));
    }
}

TEST_F(DictionaryMigrationTest, aDanglingFormerLinkIsNamedWithItsTarget) {
    fs::create_symlink(folder / "gone.json", former);
    EXPECT_EQ(DictionaryStore::migrateLegacy(text, former).kind, DictionaryMigrationOutcome::Kind::notConverted);
    EXPECT_TRUE(log.contains("dictionary.json not converted, it points to " + (folder / "gone.json").string() +
                             ", which doesn't exist; fix it and relaunch Tovrin"));
}

TEST_F(DictionaryMigrationTest, anExamplesOnlyFileWritesTheHeaderAndHandsTheSentencesBack) {
    write(former, R"({"examples": {"es": "Hola."}})");
    const auto outcome = DictionaryStore::migrateLegacy(text, former);
    EXPECT_EQ(outcome.examples, (std::map<std::string, std::string>{{"es", "Hola."}}));
    EXPECT_EQ(UserDictionary::parse(read(text)), UserDictionary::empty());
    EXPECT_NE(read(text).find("Word    Replaces\n"), std::string::npos);
}

TEST_F(DictionaryMigrationTest, anOccupiedBackupNameLeavesTheFormerFileInPlace) {
    write(former, R"({"terms": ["Git"]})");
    write(folder / "dictionary.json.bak", "older");
    const auto outcome = DictionaryStore::migrateLegacy(text, former);
    EXPECT_EQ(outcome.kind, DictionaryMigrationOutcome::Kind::converted);
    EXPECT_TRUE(fs::exists(former));
    EXPECT_EQ(read(folder / "dictionary.json.bak"), "older");
    EXPECT_TRUE(log.contains("0 entries skipped; couldn't rename it to dictionary.json.bak (File exists), so it "
                             "stays, unused"));
}

TEST(DictionaryWriteExclusively, neverReplacesAnExistingFileAndLeavesNoStagingFile) {
    TemporaryFolder folder;
    const fs::path destination = folder / "dictionary";
    DictionaryStore::writeExclusively("first", destination);
    EXPECT_EQ(read(destination), "first");
    EXPECT_THROW(DictionaryStore::writeExclusively("second", destination), std::system_error);
    EXPECT_EQ(read(destination), "first");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

} // namespace
} // namespace tovrin
