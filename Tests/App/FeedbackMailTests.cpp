#include "OrvelCore/App/FeedbackMail.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "OrvelCore/Foundation/Files.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

// A home of its own for each test, with the log folder and TMPDIR inside it.
struct FeedbackFixture : ::testing::Test {
    TemporaryFolder folder;
    std::vector<std::vector<std::string>> launched;
    std::map<std::string, std::string> programs{{"xdg-email", "/usr/bin/xdg-email"}, {"xdg-open", "/usr/bin/xdg-open"}};

    FeedbackFixture() { std::filesystem::create_directories(folder / "tmp"); }

    Paths::Environment environment() const {
        const auto root = folder.path();
        return [root](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return (root / "home").string();
            if (name == "TMPDIR") return (root / "tmp").string();
            return std::nullopt;
        };
    }
    std::filesystem::path logFile() const {
        return folder / "home" / ".local" / "state" / "tovrin" / "logs" / "tovrin.err.log";
    }
    void writeLog(const std::string& text) {
        std::filesystem::create_directories(logFile().parent_path());
        writeFileAtomically(logFile(), text);
    }
    FeedbackMail::Services services() {
        std::filesystem::create_directories(folder / "dmi");
        return {
            .supportAddress = "help@example.org",
            .environment = environment(),
            .dmiFolder = folder / "dmi",
            .osRelease = folder / "os-release",
            .launch =
                [this](const std::vector<std::string>& arguments) {
                    launched.push_back(arguments);
                    return true;
                },
            .findProgram = [this](const std::string& name) -> std::optional<std::filesystem::path> {
                const auto found = programs.find(name);
                if (found == programs.end()) return std::nullopt;
                return found->second;
            },
        };
    }
};

TEST(FeedbackBodyTests, linesInOrder) {
    EXPECT_EQ(FeedbackMail::body("1.2.0", "Debian 12, Linux 6.1", std::string("LENOVO ThinkPad X1"), true),
              "\n\n—\nTovrin 1.2.0\nDebian 12, Linux 6.1\nLENOVO ThinkPad X1\nLog attached.");
    EXPECT_EQ(FeedbackMail::body("dev", "Linux", std::nullopt, false), "\n\n—\nTovrin dev\nLinux");
}

TEST(FeedbackBodyTests, mailtoEscapesPlusSigns) {
    const auto url = FeedbackMail::mailtoURL("help@example.org", "Tovrin feedback (1+1)", "a+b c\n");
    EXPECT_EQ(url, "mailto:help@example.org?subject=Tovrin%20feedback%20%281%2B1%29&body=a%2Bb%20c%0A");
}

TEST(FeedbackBodyTests, keepsTheLastLines) {
    std::string text;
    for (int line = 1; line <= 3000; ++line)
        text += "line " + std::to_string(line) + "\n";
    const auto kept = FeedbackMail::lastLines(text, 2000);
    // The final line feed leaves an empty last line, which counts.
    EXPECT_TRUE(kept.starts_with("line 1002\n"));
    EXPECT_TRUE(kept.ends_with("line 3000\n"));
    EXPECT_EQ(FeedbackMail::lastLines("a\nb", 5), "a\nb");
}

TEST_F(FeedbackFixture, theLogCopyIsRedactedAndPrivate) {
    writeLog("started\nAuthorization: Bearer abcdefghijklmnopqrstuvwxyz0123456789\n\xff\xfe done\n");
    const auto copy = FeedbackMail::copyLatestLog(environment());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->filename(), "Tovrin log.txt");
    EXPECT_EQ(copy->parent_path().parent_path(), folder / "tmp");
    struct stat info {};
    ASSERT_EQ(::stat(copy->parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const auto text = *readFile(*copy);
    EXPECT_EQ(text.find("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
    EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos);
    // A second copy goes into a folder of its own.
    EXPECT_NE(FeedbackMail::copyLatestLog(environment())->parent_path(), copy->parent_path());
}

TEST_F(FeedbackFixture, noLogMeansNoCopy) {
    LogCapture log;
    EXPECT_FALSE(FeedbackMail::copyLatestLog(environment()));
    EXPECT_TRUE(log.contains("warning: feedback: no log at " + logFile().string()));
}

TEST_F(FeedbackFixture, theMachineModelComesFromTheFirmwareTables) {
    auto s = services();
    EXPECT_EQ(FeedbackMail::hardwareModel(s.dmiFolder), std::nullopt);
    writeFileAtomically(s.dmiFolder / "product_name", "ThinkPad X1 Carbon\n");
    EXPECT_EQ(FeedbackMail::hardwareModel(s.dmiFolder), "ThinkPad X1 Carbon");
    writeFileAtomically(s.dmiFolder / "sys_vendor", "LENOVO\n");
    EXPECT_EQ(FeedbackMail::hardwareModel(s.dmiFolder), "LENOVO ThinkPad X1 Carbon");
}

TEST_F(FeedbackFixture, withTheLogXdgEmailAttachesTheCopy) {
    writeLog("hello\n");
    auto s = services();
    FeedbackMail::send([](const FeedbackMail::Prompt&) { return FeedbackMail::Answer{true, true}; }, s);
    ASSERT_EQ(launched.size(), 1u);
    const auto& arguments = launched[0];
    ASSERT_EQ(arguments.size(), 8u);
    EXPECT_EQ(arguments[0], "/usr/bin/xdg-email");
    EXPECT_EQ(arguments[1], "--subject");
    EXPECT_EQ(arguments[2], "Tovrin feedback (dev)");
    EXPECT_TRUE(arguments[4].ends_with("\nLog attached."));
    EXPECT_EQ(arguments[5], "--attach");
    EXPECT_TRUE(arguments[6].ends_with("/Tovrin log.txt"));
    EXPECT_EQ(arguments[7], "help@example.org");
}

TEST_F(FeedbackFixture, withoutXdgEmailTheMailAddressOpensAndTheCopyIsShown) {
    writeLog("hello\n");
    programs.erase("xdg-email");
    FeedbackMail::compose(true, services());
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_TRUE(launched[0][1].starts_with("mailto:help@example.org?subject="));
    EXPECT_NE(launched[0][1].find("Log%20attached."), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(launched[1][1]) / "Tovrin log.txt"));
}

TEST_F(FeedbackFixture, cancelComposesNothingAndUntickedSendsNoLog) {
    writeLog("hello\n");
    auto s = services();
    FeedbackMail::send([](const FeedbackMail::Prompt&) { return FeedbackMail::Answer{false, true}; }, s);
    EXPECT_TRUE(launched.empty());
    FeedbackMail::send(
        [](const FeedbackMail::Prompt& prompt) {
            EXPECT_EQ(prompt.buttons, (std::vector<std::string>{"Write Email", "Cancel"}));
            return FeedbackMail::Answer{true, false};
        },
        s);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0][0], "/usr/bin/xdg-open");
    EXPECT_EQ(launched[0][1].find("Log%20attached"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "tmp"));
}

TEST_F(FeedbackFixture, aBuildWithoutAnAddressSaysSoAndComposesNothing) {
    LogCapture log;
    writeLog("hello\n");
    auto s = services();
    s.supportAddress.clear();
    FeedbackMail::Prompt shown;
    FeedbackMail::send(
        [&](const FeedbackMail::Prompt& prompt) {
            shown = prompt;
            return FeedbackMail::Answer{true, true};
        },
        s);
    EXPECT_EQ(shown.text, "Feedback by email is not configured in this build.");
    EXPECT_EQ(shown.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(shown.checkBox.empty());
    FeedbackMail::compose(true, s);
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder / "tmp")) << "no log copy is made for a mail that is not written";
    EXPECT_TRUE(log.contains("warning: feedback: no support address in this build"));

    // With an address the prompt names it.
    EXPECT_NE(FeedbackMail::prompt("help@example.org").text.find("help@example.org"), std::string::npos);
}

} // namespace
} // namespace tovrin
