#include "OrvelCore/Foundation/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "Support/EnvironmentMap.hpp"
#include "Support/FileMode.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

TEST(ScratchFolder, runFoldersGoToTheRuntimeFolderElseTheCacheFolderElseTheFallback) {
    TemporaryFolder home;
    fs::create_directories(home / "run");
    std::ofstream(home / "file") << "x";
    const auto parent = [&](std::map<std::string, std::string> variables) {
        variables["HOME"] = home.path().string();
        return ScratchFolder::parentFolder(environmentOf(std::move(variables)), home / "fallback");
    };
    EXPECT_EQ(parent({{"XDG_RUNTIME_DIR", (home / "run").string()}}), home / "run");

    const fs::path caches = home / ".cache/tovrin";
    EXPECT_EQ(parent({{"XDG_RUNTIME_DIR", "run"}}), caches) << "a relative runtime folder is not used";
    EXPECT_EQ(modeOf(caches), 0700u);
    EXPECT_EQ(parent({{"XDG_RUNTIME_DIR", (home / "missing").string()}}), caches);
    EXPECT_EQ(parent({{"XDG_RUNTIME_DIR", (home / "file").string()}}), caches);

    EXPECT_EQ(parent({{"XDG_CACHE_HOME", (home / "file").string()}}), home / "fallback")
        << "no cache folder can be made below a file";
}

TEST(ScratchFolder, isPrivateAndGoesWithEverythingInIt) {
    TemporaryFolder parent;
    fs::path made;
    {
        ScratchFolder folder(parent.path(), "tovrin-run-");
        made = folder.path();
        EXPECT_EQ(made.parent_path(), parent.path());
        EXPECT_TRUE(made.filename().string().starts_with("tovrin-run-"));
        EXPECT_EQ(modeOf(made), 0700u);
        const fs::path file = folder.writeFile("input.txt", "words", 0640);
        EXPECT_EQ(modeOf(file), 0640u);
        EXPECT_THROW(folder.writeFile("input.txt", "again"), std::system_error) << "never overwritten";
        EXPECT_THROW(folder.writeFile("../outside.txt", "x"), std::system_error);
    }
    EXPECT_FALSE(fs::exists(made));
    {
        ScratchFolder kept(parent.path(), "tovrin-kept-");
        made = kept.path();
        kept.keep();
    }
    EXPECT_TRUE(fs::is_directory(made));
}

} // namespace
} // namespace tovrin
