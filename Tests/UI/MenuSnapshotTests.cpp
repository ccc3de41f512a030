// `tovrin menu-snapshot` as the design loop runs it: a process of its own, in UTC, whose
// pictures are compared pixel for pixel with the golden ones.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <fstream>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"

namespace tovrin {
namespace {

const std::vector<std::string> stems{"menu-idle",          "menu-calendar",       "menu-recording",
                                     "menu-recent-submenu", "menu-failed-submenu", "menu-audio-submenu",
                                     "menu-first-run",      "menu-update",         "status-items"};

std::vector<std::string> expectedNames(bool spanish) {
    std::vector<std::string> names;
    for (const char* language : spanish ? std::vector<const char*>{"", "-es"} : std::vector<const char*>{""})
        for (const auto& stem : stems)
            for (const char* appearance : {"light", "dark"})
                names.push_back(stem + "-" + appearance + language + ".png");
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class MenuSnapshotCommand : public ::testing::Test {
protected:
    ChildProcess::Result snapshot(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{"menu-snapshot"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto environment = ChildProcess::homeIn(folder.path());
        environment["TZ"] = "UTC";
        environment["LANG"] = "en_US.UTF-8";
        return ChildProcess::run(TOVRIN_EXECUTABLE, all, environment, std::chrono::seconds(120));
    }

    void expectGoldens(const std::filesystem::path& out, const std::vector<std::string>& names) {
        std::filesystem::create_directories(std::filesystem::path(TOVRIN_BINARY_DIR) / "MenuSnapshot");
        std::filesystem::create_directories(std::filesystem::path(TOVRIN_SOURCE_DIR) / "Tests/UI/Golden/MenuSnapshot");
        for (const auto& name : names) {
            SCOPED_TRACE(name);
            const QImage picture(QString::fromStdString((out / name).string()));
            ASSERT_FALSE(picture.isNull());
            expectMatchesGolden(picture, "MenuSnapshot/" + name.substr(0, name.size() - 4));
        }
    }

    int argc = 1;
    char name[6] = "tests";
    char* argv[1] = {name};
    QGuiApplication application{argc, argv};
    TemporaryFolder folder;
};

TEST_F(MenuSnapshotCommand, writesTheEighteenEnglishPicturesIntoANewFolder) {
    const auto out = folder / "new" / "pictures";
    const auto result = snapshot({out.string()});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output, "");
    const auto names = namesIn(out);
    EXPECT_EQ(names, expectedNames(false));
    expectGoldens(out, names);

    const QImage strip(QString::fromStdString((out / "status-items-light.png").string()));
    EXPECT_EQ(strip.height(), 80) << "40 points at twice the size";
    const QImage firstRun(QString::fromStdString((out / "menu-first-run-dark.png").string()));
    EXPECT_GT(firstRun.width(), 588);
}

TEST_F(MenuSnapshotCommand, aSpanishTableAddsEighteenSpanishPictures) {
    // The table handed over is the program's own Spanish table, so the pictures show every
    // text the interface translates (a hand-kept copy lost the dictation key's row once).
    const auto table = folder / "es.strings";
    writeFileAtomically(table, std::string(spanishStringsFile()));
    const auto out = folder / "pictures";
    const auto result = snapshot({out.string(), "--spanish", table.string()});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    const auto names = namesIn(out);
    EXPECT_EQ(names, expectedNames(true));
    expectGoldens(out, names);
}

TEST_F(MenuSnapshotCommand, anEmptySpanishTableStillMakesTheSpanishPass) {
    const auto table = folder / "empty.strings";
    writeFileAtomically(table, "");
    const auto out = folder / "pictures";
    const auto result = snapshot({out.string(), "--spanish", table.string()});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(namesIn(out), expectedNames(true));
}

TEST_F(MenuSnapshotCommand, aSpanishFileThatDoesNotReadIsLeftOutAndSaysWhy) {
    struct Case {
        const char* name;
        std::string contents; // none: no file at all
        bool exists;
    };
    const Case cases[] = {
        {"missing", "", false},
        {"not a table", "\"Record\" = ;\n", true},
        {"a property list of numbers", "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>1</integer></dict></plist>",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = folder / (std::string(c.name) + ".strings");
        if (c.exists) writeFileAtomically(table, c.contents);
        const auto out = folder / c.name;
        const auto result = snapshot({out.string(), "--spanish", table.string()});
        EXPECT_EQ(result.exitCode, 0) << result.error;
        EXPECT_EQ(namesIn(out), expectedNames(false));
        EXPECT_NE(result.error.find(table.string() + " was not used for the Spanish pictures: "), std::string::npos)
            << result.error;
    }
}

TEST_F(MenuSnapshotCommand, theHelpDoesNotListIt) {
    const auto help = ChildProcess::run(TOVRIN_EXECUTABLE, {"--help"}, ChildProcess::homeIn(folder.path()));
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("record"), std::string::npos) << help.output;
    EXPECT_EQ(help.output.find("menu-snapshot"), std::string::npos) << help.output;
}

TEST_F(MenuSnapshotCommand, aFolderThatCannotBeMadeNamesEachFileAndFails) {
    writeFileAtomically(folder / "file", "not a folder");
    const auto result = snapshot({(folder / "file" / "pictures").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.error.find("menu-snapshot: could not write " + (folder / "file" / "pictures" / "menu-idle-light.png").string()),
              std::string::npos)
        << result.error;
    EXPECT_NE(result.error.find("status-items-dark.png"), std::string::npos);
}

} // namespace
} // namespace tovrin
