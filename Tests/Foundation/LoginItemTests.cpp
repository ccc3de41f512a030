#include "OrvelCore/Foundation/LoginItem.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

// Points the home folder and XDG folders of this process into a temporary folder and
// collects what the operations print.
class LoginItemTest : public testing::Test {
protected:
    LoginItemTest()
        : m_environment({{"HOME", (folder / "home").string()},
                         {"XDG_CONFIG_HOME", (folder / "config").string()},
                         {"XDG_DATA_HOME", (folder / "data").string()},
                         {"XDG_STATE_HOME", (folder / "state").string()}}) {
        m_formerOutput = std::cout.rdbuf(m_output.rdbuf());
    }
    ~LoginItemTest() override { std::cout.rdbuf(m_formerOutput); }

    std::string printed() const { return m_output.str(); }
    std::filesystem::path entry() const { return folder / "config/autostart/tovrin.desktop"; }

    TemporaryFolder folder;

private:
    ScopedEnvironment m_environment;
    std::ostringstream m_output;
    std::streambuf* m_formerOutput = nullptr;
};

TEST_F(LoginItemTest, writesAndRemovesTheAutostartEntry) {
    ASSERT_EQ(LoginItem::autostartFile(), entry());
    EXPECT_FALSE(LoginItem::isEnabled());

    LoginItem::setEnabled(true);
    const auto text = readFile(entry());
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text->find("\nExec=tovrin --desktop-launch --login\n"), std::string::npos);
    EXPECT_TRUE(LoginItem::isEnabled());

    LoginItem::setEnabled(false);
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_FALSE(LoginItem::isEnabled());
    EXPECT_NO_THROW(LoginItem::setEnabled(false)) << "removing what is not there is fine";
}

TEST_F(LoginItemTest, anEntryTheSessionSkipsIsNotOn) {
    std::filesystem::create_directories(entry().parent_path());
    std::ofstream(entry()) << "[Desktop Entry]\nExec=tovrin --desktop-launch --login\nHidden=true\n";
    EXPECT_FALSE(LoginItem::isEnabled());
}

TEST_F(LoginItemTest, installingNeedsAnInstalledTree) {
    LogCapture log;
    try {
        LoginItem::install();
        FAIL() << "expected SilentExit";
    } catch (const SilentExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    EXPECT_TRUE(log.contains("launch at login needs an installed Tovrin. Install it with cmake --install, then run "
                             "this again."));
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_FALSE(LoginItem::isAvailable());
}

TEST_F(LoginItemTest, uninstallingRemovesTheEntriesAndTheLogs) {
    LoginItem::setEnabled(true);
    std::ofstream(folder / "config/autostart/orvel.desktop") << "[Desktop Entry]\nExec=orvel\n";
    std::filesystem::create_directories(folder / "state/tovrin/logs");
    std::ofstream(folder / "state/tovrin/logs/tovrin.out.log") << "out\n";
    std::ofstream(folder / "state/tovrin/logs/tovrin.err.log") << "err\n";
    std::ofstream(folder / "config/autostart/other.desktop") << "[Desktop Entry]\n";

    LoginItem::uninstall();

    EXPECT_EQ(printed(), "✓ launch at login off\n");
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_FALSE(std::filesystem::exists(folder / "config/autostart/orvel.desktop"));
    EXPECT_FALSE(std::filesystem::exists(folder / "state/tovrin/logs/tovrin.out.log"));
    EXPECT_FALSE(std::filesystem::exists(folder / "state/tovrin/logs/tovrin.err.log"));
    EXPECT_TRUE(std::filesystem::exists(folder / "config/autostart/other.desktop")) << "other programs' entries stay";

    LoginItem::uninstall();
    EXPECT_EQ(printed(), "✓ launch at login off\nlaunch at login was not on\n");
}

} // namespace
} // namespace tovrin
