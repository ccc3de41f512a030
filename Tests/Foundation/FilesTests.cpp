#include "OrvelCore/Foundation/Files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "OrvelCore/Foundation/LoginItem.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/StagingFiles.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "Support/LogCapture.hpp"
#include "Support/NamedPipe.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& file) {
    return readFile(file).value_or("<missing>");
}

TEST(Files, readFileTellsMissingFromUnreadable) {
    TemporaryFolder root;
    EXPECT_EQ(readFile(root / "none"), std::nullopt);
    fs::create_directory(root / "folder");
    EXPECT_THROW(readFile(root / "folder"), fs::filesystem_error);
}

TEST(Files, atomicWriteReplacesTheFileWithTheModeAndLeavesNoStagingFile) {
    TemporaryFolder root;
    const auto file = root / "recording.json";
    std::ofstream(file) << "old";
    writeFileAtomically(file, "new", 0600);
    EXPECT_EQ(contentsOf(file), "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(Files, atomicWriteReplacesALinkOrWritesToItsTargetAsAsked) {
    TemporaryFolder root;
    std::ofstream(root / "target") << "target";
    fs::create_symlink(root / "target", root / "own");
    writeFileAtomically(root / "own", "replaced");
    EXPECT_EQ(Paths::fileType(root / "own"), Paths::FileType::regular);
    EXPECT_EQ(contentsOf(root / "target"), "target");

    fs::create_directory(root / "dotfiles");
    std::ofstream(root / "dotfiles/settings.json") << "{}";
    fs::create_symlink("dotfiles/settings.json", root / "settings.json");
    writeFileAtomically(root / "settings.json", "{\"a\":1}", 0600, LinkPolicy::writeToTarget);
    EXPECT_EQ(Paths::fileType(root / "settings.json"), Paths::FileType::symbolicLink);
    EXPECT_EQ(contentsOf(root / "dotfiles/settings.json"), "{\"a\":1}");
}

TEST(Files, atomicWriteFailsCleanlyWhenTheFolderIsMissing) {
    TemporaryFolder root;
    EXPECT_THROW(writeFileAtomically(root / "missing/file.json", "x"), fs::filesystem_error);
}

TEST(Files, unreadableFilesAreSetAsideUnderAFreeName) {
    TemporaryFolder root;
    const auto file = root / "dictations.json";
    const Date now = std::chrono::sys_days(std::chrono::year(2026) / 1 / 2);
    std::ofstream(file) << "{broken";
    EXPECT_EQ(setAsideUnreadable(file, now), root / "dictations.unreadable.json");
    std::ofstream(file) << "{broken again";
    const auto second = setAsideUnreadable(file, now);
    EXPECT_EQ(second, root / ("dictations.unreadable-" + std::to_string(1767312000) + ".json"));
    EXPECT_EQ(contentsOf(root / "dictations.unreadable.json"), "{broken");
    EXPECT_EQ(contentsOf(second), "{broken again");
    EXPECT_FALSE(fs::exists(file));
}

// A named pipe placed where the program reads a file must be refused at once, naming the file:
// an open that waits on it never returns, and the program with it.
TEST(Files, aNamedPipeIsRefusedWhereverAFileOfTheUserIsRead) {
    struct Case {
        const char* where;
        fs::path pipe; // relative to the test's folder
        // Reads as the program does; returns what it told, which must name the pipe's file
        // where the place tells anything (a hint file like user-dirs.dirs is passed over).
        std::function<std::string(const fs::path& root)> read;
        bool tells = true;
    };
    const std::vector<Case> cases{
        {"readFile", "file.json",
         [](const fs::path& root) {
             try {
                 readFile(root / "file.json");
                 return std::string("read");
             } catch (const NotARegularFile& error) {
                 return std::string(error.what());
             }
         }},
        {"library scan", "Tovrin/2026-01-02 10.00.00/recording.json",
         [](const fs::path& root) {
             const LogCapture log;
             const RecordingLibrary library{root / "Tovrin"};
             EXPECT_TRUE(library.all().empty());
             EXPECT_EQ(library.load("2026-01-02 10.00.00"), std::nullopt);
             const auto lines = log.lines();
             return lines.empty() ? std::string() : lines.front();
         }},
        {"user defaults", "data/defaults.json",
         [](const fs::path& root) {
             const LogCapture log;
             const UserDefaults defaults(root / "data/defaults.json");
             EXPECT_EQ(defaults.value("anything"), std::nullopt);
             const auto lines = log.lines();
             return lines.empty() ? std::string() : lines.front();
         }},
        {"videos folder entry", "config/user-dirs.dirs",
         [](const fs::path& root) {
             const auto layout = Paths::Layout::current([&](std::string_view name) -> std::optional<std::string> {
                 if (name == "HOME") return root.string();
                 if (name == "XDG_CONFIG_HOME") return (root / "config").string();
                 return std::nullopt;
             });
             EXPECT_EQ(layout.new_.recordings, root / "Videos/Tovrin"); // ~/Videos, as without the file
             return std::string();
         },
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.where);
        TemporaryFolder root;
        fs::create_directories((root / test.pipe).parent_path());
        const NamedPipe pipe(root / test.pipe);
        const std::string told = test.read(root.path());
        EXPECT_FALSE(pipe.releasedAReader()) << "waited on the pipe";
        if (test.tells) {
            EXPECT_NE(told.find(test.pipe.filename().string()), std::string::npos) << told;
        }
    }
}

TEST(Files, readLimitsRefuseALinkOrAFileOverTheLargestSize) {
    TemporaryFolder root;
    std::ofstream(root / "record.json") << std::string(100, 'x');
    fs::create_symlink(root / "record.json", root / "link.json");
    EXPECT_EQ(readFile(root / "link.json")->size(), 100u);
    EXPECT_THROW(readFile(root / "link.json", {.followLinks = false}), fs::filesystem_error);
    EXPECT_EQ(readFile(root / "record.json", {.largest = 100})->size(), 100u);
    EXPECT_THROW(readFile(root / "record.json", {.largest = 99}), FileTooLarge);
}

// A file far larger than its reader expects is refused unread: read whole, a (sparse) file of
// gigabytes at one of these paths would take the program's memory with it. Each file here is
// one its reader would take but for its size: what it needs, then blanks.
TEST(Files, aFileOverWhatItsReaderTakesIsRefusedUnread) {
    struct Case {
        const char* where;
        fs::path file;           // relative to the test's folder
        std::string_view start;  // what the file holds before its sparse tail
        std::uintmax_t size;     // one byte over its reader's limit
        std::function<void(const fs::path& root)> check;
    };
    const auto environment = [](const fs::path& root) {
        return [root](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return root.string();
            if (name == "XDG_CONFIG_HOME") return (root / "config").string();
            return std::nullopt;
        };
    };
    const std::vector<Case> cases{
        {"readFile unless told", "file.json", "{}", (64u << 20) + 1,
         [](const fs::path& root) { EXPECT_THROW(readFile(root / "file.json"), FileTooLarge); }},
        {"videos folder entry", "config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n", (64u << 10) + 1,
         [&](const fs::path& root) {
             EXPECT_EQ(Paths::Layout::current(environment(root)).new_.recordings, root / "Videos/Tovrin");
         }},
        {"autostart entry", "config/autostart/tovrin.desktop", "[Desktop Entry]\nType=Application\nExec=tovrin\n",
         (64u << 10) + 1,
         [](const fs::path& root) {
             const ScopedEnvironment scoped({{"HOME", root.string()}, {"XDG_CONFIG_HOME", (root / "config").string()}});
             ASSERT_EQ(LoginItem::autostartFile(), root / "config/autostart/tovrin.desktop");
             EXPECT_FALSE(LoginItem::isEnabled());
         }},
        {"user defaults", "data/defaults.json", R"({"anything": 1})", (4u << 20) + 1,
         [](const fs::path& root) {
             const LogCapture log;
             UserDefaults defaults(root / "data/defaults.json");
             EXPECT_EQ(defaults.value("anything"), std::nullopt);
             EXPECT_TRUE(log.contains("; set aside as ")) << ::testing::PrintToString(log.lines());
             EXPECT_EQ(fs::file_size(root / "data/defaults.unreadable.json"), (4u << 20) + 1);
             defaults.set("anything", 2);
             EXPECT_EQ(UserDefaults(root / "data/defaults.json").value("anything"), Json(2)) << "stored again";
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.where);
        TemporaryFolder root;
        fs::create_directories((root / test.file).parent_path());
        std::ofstream(root / test.file) << test.start << std::string(test.size - test.start.size(), '\n');
        test.check(root.path());
    }
}

TEST(Files, aWriteInAFolderRefusesAFolderThatIsALink) {
    TemporaryFolder root;
    fs::create_directory(root / "elsewhere");
    fs::create_directory(root / "real");
    fs::create_symlink(root / "elsewhere", root / "linked");
    writeFileInFolder(root / "real", "notes.md", "kept");
    EXPECT_EQ(contentsOf(root / "real/notes.md"), "kept");
    EXPECT_THROW(writeFileInFolder(root / "linked", "notes.md", "lost"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
    EXPECT_THROW(writeFileInFolder(root / "real", "../notes.md", "x"), PathError);
}

std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(Files, onlyStagingFilesOlderThanTheMomentAreRemoved) {
    TemporaryFolder folder;
    const auto now = fs::file_time_type::clock::now();
    struct Entry {
        const char* name;
        std::chrono::seconds age;
        bool removed;
    };
    const Entry entries[] = {
        {".settings.json.k3x9q0ab.tmp", std::chrono::seconds(120), true},
        {".dictionary.json.4211.tmp", std::chrono::seconds(120), true},
        {".settings.json.zz81mq0c.tmp", std::chrono::seconds(10), false}, // a write under way
        {"settings.json", std::chrono::seconds(120), false},
        {"notes.tmp", std::chrono::seconds(120), false},
        {".notes.tmp", std::chrono::seconds(120), false},
        {".settings.json.Upper.tmp", std::chrono::seconds(120), false},
    };
    for (const Entry& entry : entries) {
        writeFileAtomically(folder / entry.name, "x");
        fs::last_write_time(folder / entry.name, now - entry.age);
    }
    fs::create_symlink(folder / "settings.json", folder / ".link.abc.tmp");
    EXPECT_EQ(removeStaleStagingFiles(folder.path(), now - std::chrono::minutes(1)), 2u);
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(fs::exists(folder / entry.name), !entry.removed);
    }
    EXPECT_TRUE(fs::is_symlink(folder / ".link.abc.tmp"));
    EXPECT_EQ(removeStaleStagingFiles(folder / "missing", now), 0u);
}

TEST(Files, aBatchShowsItsFilesUnderTheirNamesOnlyOncePublished) {
    TemporaryFolder root;
    std::ofstream(root / "elsewhere") << "elsewhere";
    fs::create_symlink(root / "elsewhere", root / "home.png");
    std::ofstream(root / "team.png") << "old";
    FolderBatch batch(root.path());
    batch.stage("home.png", "first", 0644);
    batch.stage("team.png", "team", 0644);
    batch.stage("home.png", "home", 0644);
    EXPECT_EQ(batch.staged(), 2u);

    // Until then the folder holds what it held, and each file under a hidden staging name.
    EXPECT_EQ(contentsOf(root / "team.png"), "old");
    const auto before = entriesOf(root.path());
    EXPECT_EQ(before.size(), 5u);
    for (const auto& name : before) {
        if (name == "elsewhere" || name == "home.png" || name == "team.png") continue;
        EXPECT_TRUE(name.starts_with(".") && name.ends_with(".tmp")) << name;
    }

    const auto published = batch.publish();
    EXPECT_EQ(published.names, (std::vector<std::string>{"team.png", "home.png"}));
    EXPECT_TRUE(published.failures.empty());
    EXPECT_EQ(entriesOf(root.path()), (std::set<std::string>{"elsewhere", "home.png", "team.png"}));
    EXPECT_EQ(contentsOf(root / "home.png"), "home");
    EXPECT_EQ(contentsOf(root / "team.png"), "team");
    EXPECT_EQ(Paths::fileType(root / "home.png"), Paths::FileType::regular) << "the link is replaced";
    EXPECT_EQ(contentsOf(root / "elsewhere"), "elsewhere");
    struct stat info {};
    ASSERT_EQ(::stat((root / "home.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(batch.staged(), 0u);
}

TEST(Files, aBatchLeavesNoStagingFileWhenANameFailsOrItEndsUnpublished) {
    TemporaryFolder root;
    fs::create_directories(root / "taken.png" / "inside");
    {
        FolderBatch batch(root.path());
        batch.stage("taken.png", "lost");
        batch.stage("kept.png", "kept");
        const auto published = batch.publish();
        EXPECT_EQ(published.names, std::vector<std::string>{"kept.png"});
        ASSERT_EQ(published.failures.size(), 1u);
        EXPECT_EQ(published.failures[0].name, "taken.png");
        EXPECT_THROW(batch.stage("../outside.png", "x"), PathError);
        batch.stage("never.png", "never");
    }
    EXPECT_EQ(entriesOf(root.path()), (std::set<std::string>{"kept.png", "taken.png"}));
    EXPECT_FALSE(fs::exists(root.path().parent_path() / "outside.png"));
    EXPECT_THROW(FolderBatch(root / "missing"), fs::filesystem_error);
}

} // namespace
} // namespace tovrin
