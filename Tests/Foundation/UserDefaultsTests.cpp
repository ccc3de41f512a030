#include "OrvelCore/Foundation/UserDefaults.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "Support/FileMode.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

TEST(UserDefaults, InMemoryStoreKeepsValuesAndWritesNothing) {
    TemporaryFolder temporary;
    UserDefaults defaults;
    EXPECT_FALSE(defaults.file());
    EXPECT_FALSE(defaults.value("window.frame"));

    defaults.set("window.frame", Json{{"x", 10}, {"y", 20}});
    defaults.set("hint.dismissed", true);
    EXPECT_EQ(defaults.value("window.frame"), (Json{{"x", 10}, {"y", 20}}));
    defaults.set("hint.dismissed", false);
    EXPECT_EQ(defaults.value("hint.dismissed"), false);

    defaults.remove("hint.dismissed");
    defaults.remove("never.set");
    EXPECT_FALSE(defaults.value("hint.dismissed"));
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

class UserDefaultsFileTest : public ::testing::Test {
protected:
    TemporaryFolder temporary;
    fs::path file = temporary / "config" / "tovrin" / std::string(UserDefaults::fileName);
};

TEST_F(UserDefaultsFileTest, EveryChangeIsWrittenPrivatelyAndReadBackByTheNextRun) {
    {
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.value("a"));
        EXPECT_FALSE(fs::exists(file)) << "reading creates nothing";
        defaults.set("a", "https://example.com/x");
        defaults.set("b", Json::array({1, 2}));
        defaults.remove("b");
    }
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    EXPECT_EQ(json::parse(*readFile(file)), (Json{{"a", "https://example.com/x"}}));
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
        << "no staging file is left";

    UserDefaults nextRun(file);
    EXPECT_EQ(nextRun.value("a"), "https://example.com/x");
    EXPECT_FALSE(nextRun.value("b"));
}

TEST_F(UserDefaultsFileTest, TwoProcessesSharingTheFileKeepEachOthersKeys) {
    UserDefaults daemon(file);
    UserDefaults command(file);
    daemon.set("daemon.key", 1);
    EXPECT_EQ(command.value("daemon.key"), 1) << "a change of the other process is seen";
    command.set("command.key", 2);
    daemon.set("daemon.other", 3);
    EXPECT_EQ(json::parse(*readFile(file)), (Json{{"daemon.key", 1}, {"command.key", 2}, {"daemon.other", 3}}));

    fs::remove(file);
    EXPECT_FALSE(daemon.value("daemon.key")) << "a removed file holds nothing";
}

TEST_F(UserDefaultsFileTest, AnUnreadableFileIsSetAsideAndTheStoreStartsEmpty) {
    const char* contents[] = {"{ not json", "[1, 2]", "\"text\""};
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        std::ofstream(file) << content;
        LogCapture log;

        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.value("a"));
        const auto copy = file.parent_path() / "user-defaults.unreadable.json";
        EXPECT_EQ(readFile(copy), content);
        EXPECT_TRUE(log.contains("warning: user defaults: couldn't read " + file.string()));

        defaults.set("a", 1);
        EXPECT_EQ(json::parse(*readFile(file)), (Json{{"a", 1}}));
        EXPECT_EQ(readFile(copy), content) << "the set-aside copy stays";
    }
}

TEST_F(UserDefaultsFileTest, AFailedWriteIsLoggedAndTheValueLastsForThisRun) {
    std::ofstream(temporary / "config") << "a file where the config folder should be";
    LogCapture log;
    UserDefaults defaults(file);
    defaults.set("a", 1);
    EXPECT_EQ(defaults.value("a"), 1);
    EXPECT_TRUE(log.contains("warning: user defaults: couldn't save " + file.string()));
}

} // namespace
} // namespace tovrin
