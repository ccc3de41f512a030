#include "OrvelCore/Foundation/Paths.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Support/EnvironmentMap.hpp"
#include "Support/FileMode.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

TEST(PathsLayout, followsHomeAndTheXDGVariables) {
    const auto layout = Paths::Layout::current(environmentOf({
        {"HOME", "/home/ann"},
        {"XDG_CONFIG_HOME", "/cfg"},
        {"XDG_DATA_HOME", "/data"},
        {"XDG_STATE_HOME", "/state"},
        {"XDG_CACHE_HOME", "/cache"},
        {"XDG_VIDEOS_DIR", "/media/videos"},
    }));
    EXPECT_EQ(layout.new_.config, "/cfg/tovrin");
    EXPECT_EQ(layout.new_.appSupport, "/data/tovrin");
    EXPECT_EQ(layout.new_.logs, "/state/tovrin/logs");
    EXPECT_EQ(layout.new_.caches, "/cache/tovrin");
    EXPECT_EQ(layout.new_.recordings, "/media/videos/Tovrin");
    EXPECT_EQ(layout.old.config, "/cfg/orvel");
    EXPECT_EQ(layout.old.recordings, "/media/videos/Orvel");
}

TEST(PathsLayout, fallsBackToTheHomeFolderForUnsetOrRelativeVariables) {
    const auto layout = Paths::Layout::current(environmentOf({{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "relative"}}));
    EXPECT_EQ(layout.new_.config, "/home/ann/.config/tovrin");
    EXPECT_EQ(layout.new_.appSupport, "/home/ann/.local/share/tovrin");
    EXPECT_EQ(layout.new_.logs, "/home/ann/.local/state/tovrin/logs");
    EXPECT_EQ(layout.new_.caches, "/home/ann/.cache/tovrin");
    EXPECT_EQ(layout.new_.recordings, "/home/ann/Videos/Tovrin");
}

TEST(PathsLayout, readsTheVideosFolderFromUserDirs) {
    TemporaryFolder home;
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                      "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
    const auto layout = Paths::Layout::current(environmentOf({{"HOME", home.path().string()}}));
    EXPECT_EQ(layout.new_.recordings, home / "Filme/Tovrin");
}

TEST(PathsLayout, folderPrefersTheCurrentNameUnlessOnlyTheFormerExists) {
    TemporaryFolder root;
    const auto layout = Paths::Layout::current(environmentOf({{"HOME", root.path().string()}}));
    using Folder = Paths::Layout::Folder;
    EXPECT_EQ(Paths::Layout::folder(layout, Folder::appSupport), layout.new_.appSupport);
    fs::create_directories(layout.old.appSupport);
    EXPECT_EQ(Paths::Layout::folder(layout, Folder::appSupport), layout.old.appSupport);
    fs::create_directories(layout.new_.appSupport);
    EXPECT_EQ(Paths::Layout::folder(layout, Folder::appSupport), layout.new_.appSupport);

    // A former "folder" that is a file does not count.
    fs::create_directories(layout.old.caches.parent_path());
    std::ofstream(layout.old.caches) << "x";
    EXPECT_EQ(Paths::Layout::folder(layout, Folder::caches), layout.new_.caches);
}

TEST(PathsFileType, doesNotFollowAFinalLink) {
    TemporaryFolder root;
    std::ofstream(root / "file") << "x";
    fs::create_directory(root / "folder");
    fs::create_symlink(root / "missing", root / "dangling");
    EXPECT_EQ(Paths::fileType(root / "file"), Paths::FileType::regular);
    EXPECT_EQ(Paths::fileType(root / "folder"), Paths::FileType::directory);
    EXPECT_EQ(Paths::fileType(root / "dangling"), Paths::FileType::symbolicLink);
    EXPECT_EQ(Paths::fileType(root / "nothing"), std::nullopt);
}

TEST(PathsPrepareDirectory, createsOwnerOnlyFoldersAndReappliesTheMode) {
    TemporaryFolder root;
    const auto folder = root / "a/b/c";
    EXPECT_EQ(Paths::prepareDirectory(folder), folder);
    EXPECT_EQ(modeOf(root / "a"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    Paths::prepareDirectory(folder);
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(PathsPrepareDirectory, refusesAFileOrADanglingLinkInTheWay) {
    TemporaryFolder root;
    std::ofstream(root / "file") << "x";
    fs::create_symlink(root / "missing", root / "dangling");
    for (const char* name : {"file", "dangling", "file/below"}) {
        SCOPED_TRACE(name);
        try {
            Paths::prepareDirectory(root / name);
            ADD_FAILURE() << "expected a PathError";
        } catch (const PathError& error) {
            EXPECT_EQ(error.errorCase(), PathError::Case::notADirectory);
        }
    }
}

TEST(PathsPreparePrivateFile, createsOrKeepsARegularFileWithMode0600) {
    TemporaryFolder root;
    const auto file = root / "tovrin.lock";
    Paths::preparePrivateFile(file);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(fs::file_size(file), 0u);

    std::ofstream(file) << "kept";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    Paths::preparePrivateFile(file);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(fs::file_size(file), 4u);
}

TEST(PathsPreparePrivateFile, aNewFileGetsMode0600WhateverTheUmask) {
    TemporaryFolder root;
    const auto file = root / "tovrin.lock";
    const mode_t previous = ::umask(0277);
    Paths::preparePrivateFile(file);
    ::umask(previous);
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST(PathsPreparePrivateFile, refusesALinkOrAFolderAndLeavesTheTargetAlone) {
    TemporaryFolder root;
    std::ofstream(root / "target") << "secret";
    fs::permissions(root / "target", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_symlink(root / "target", root / "link");
    fs::create_symlink(root / "missing", root / "dangling");
    fs::create_directory(root / "folder");
    for (const char* name : {"link", "dangling", "folder"}) {
        SCOPED_TRACE(name);
        try {
            Paths::preparePrivateFile(root / name);
            ADD_FAILURE() << "expected a PathError";
        } catch (const PathError& error) {
            EXPECT_EQ(error.errorCase(), PathError::Case::notARegularFile);
        }
    }
    EXPECT_EQ(modeOf(root / "target"), 0604u);
    EXPECT_FALSE(fs::exists(root / "missing"));
}

TEST(Paths, singleComponentCheck) {
    for (const char* good : {"2026-03-14 09.00.00", "Tovrin 2026.mp4", "a..b", ".hidden", "Réunion ☕"}) {
        EXPECT_TRUE(Paths::isSingleComponent(good)) << good;
    }
    for (const std::string& bad :
         {std::string(""), std::string("."), std::string(".."), std::string("a/b"), std::string("/abs"),
          std::string("../up"), std::string("nul\0x", 5), std::string("two\nlines"), std::string("back\rto the start"),
          std::string("tab\there"), std::string("escape\x1b[2J"), std::string("del\x7f"),
          std::string("next\xc2\x85line")}) {
        EXPECT_FALSE(Paths::isSingleComponent(bad)) << bad;
    }
}

} // namespace
} // namespace tovrin
