#include "OrvelCore/Foundation/AppBundle.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

void touch(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "";
}

TEST(AppBundle, knowsAnInstalledTreeByItsShareFolder) {
    TemporaryFolder folder;
    const auto installed = folder / "installed";
    touch(installed / "bin/tovrin");
    std::filesystem::create_directories(installed / "share/tovrin");
    const auto bare = folder / "bare";
    touch(bare / "bin/tovrin");
    const auto fileInTheWay = folder / "file";
    touch(fileInTheWay / "bin/tovrin");
    touch(fileInTheWay / "share/tovrin");

    EXPECT_EQ(AppBundle::installedTree(installed / "bin/tovrin"), installed);
    EXPECT_EQ(AppBundle::installedTree(bare / "bin/tovrin"), std::nullopt);
    EXPECT_EQ(AppBundle::installedTree(fileInTheWay / "bin/tovrin"), std::nullopt);
    EXPECT_EQ(AppBundle::installedTree(""), std::nullopt);
}

TEST(AppBundle, reexecutesOnlyALinkedLaunchOfAnInstalledExecutable) {
    TemporaryFolder folder;
    const auto installed = folder / "installed/bin/tovrin";
    touch(installed);
    std::filesystem::create_directories(folder / "installed/share/tovrin");
    const auto built = folder / "build/tovrin";
    touch(built);

    EXPECT_EQ(AppBundle::symlinkedLaunchTarget(folder / "links/tovrin", installed), installed);
    EXPECT_EQ(AppBundle::symlinkedLaunchTarget(installed, installed), std::nullopt) << "already the real path";
    EXPECT_EQ(AppBundle::symlinkedLaunchTarget(folder / "links/tovrin", built), std::nullopt) << "no installed tree";
}

TEST(AppBundle, aProgramOutsideAnInstalledTreeIsADevelopmentBuild) {
    // Test programs run from the build folder.
    EXPECT_EQ(AppBundle::url(), std::nullopt);
    EXPECT_EQ(AppBundle::version(), "dev");
    EXPECT_TRUE(std::filesystem::exists(AppBundle::executable()));
}

} // namespace
} // namespace tovrin
