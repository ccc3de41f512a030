// The `team` storage commands as a user runs them, against the s3rver test bucket, with the
// keys in the session's Secret Service keyring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "OrvelCore/Foundation/Json.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/S3rverProcess.hpp"
#include "Support/TemporaryFolder.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class TeamCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the session bus and keyring of scripts/test-env";
        if (!S3rverProcess::available(TOVRIN_SOURCE_DIR))
            GTEST_SKIP() << "s3rver is not installed (scripts/install-deps installs it)";
        environment = ChildProcess::homeIn(folder.path());
        server = std::make_unique<S3rverProcess>(TOVRIN_SOURCE_DIR, folder / "s3rver");
        ASSERT_TRUE(server->running()) << server->log();
    }

    // Runs `tovrin team ...` with `input` on standard input.
    ChildProcess::Result team(const std::vector<std::string>& arguments, const std::string& input = "") {
        std::vector<std::string> shellArguments{"-c", "printf '%s' \"$TEAM_INPUT\" | \"$0\" team \"$@\"",
                                                TOVRIN_EXECUTABLE};
        shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
        auto withInput = environment;
        withInput["TEAM_INPUT"] = input;
        return ChildProcess::run("/bin/sh", shellArguments, withInput, 60s);
    }

    Json teamSection() {
        std::ifstream file(folder / "home" / ".config" / "tovrin" / "settings.json");
        return Json::parse(file).at("team");
    }

    TemporaryFolder folder;
    ChildProcess::Environment environment;
    std::unique_ptr<S3rverProcess> server;
};

TEST_F(TeamCommandsTest, setsUpShowsAndForgetsABucket) {
    const std::string notSetUp = "team storage: not set up (Team Storage… in the menu, or tovrin team setup)\n";
    auto status = team({"status"});
    EXPECT_EQ(status.exitCode, 0) << status.error;
    EXPECT_EQ(status.output, notSetUp);

    struct Refusal {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string error;
    };
    const std::vector<std::string> good{"setup", "--endpoint", server->endpoint(), "--bucket", "team",
                                        "--access-key", S3rverProcess::accessKey};
    const Refusal refusals[] = {
        {"no secret", good, "", "give the secret key on stdin, e.g.  xclip -selection clipboard -o | tovrin team setup …\n"},
        {"a secret of spaces", good, "   \n",
         "give the secret key on stdin, e.g.  xclip -selection clipboard -o | tovrin team setup …\n"},
        {"no URL", {"setup", "--endpoint", "s3.example.com", "--bucket", "team", "--access-key", "a"}, "s\n",
         "team storage test failed: The endpoint is not a URL.\n"},
        {"plain http elsewhere", {"setup", "--endpoint", "http://s3.example.com", "--bucket", "team", "--access-key", "a"},
         "s\n", "team storage test failed: The endpoint must use https.\n"},
        {"a missing bucket",
         {"setup", "--endpoint", server->endpoint(), "--bucket", "other", "--access-key", S3rverProcess::accessKey},
         "S3RVER\n", "team storage test failed: HTTP 404: "},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const auto result = team(refusal.arguments, refusal.input);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_TRUE(result.error.starts_with(refusal.error)) << result.error;
        EXPECT_EQ(team({"status"}).output, notSetUp);
    }

    auto withName = good;
    withName.insert(withName.end(), {"--name", "Ann Lee", "--upload-all"});
    auto setup = team(withName, "  S3RVER \n");
    ASSERT_EQ(setup.exitCode, 0) << setup.error;
    EXPECT_EQ(setup.output, "✓ team storage: team at " + server->endpoint() + ", folder orvel, as Ann Lee\n");
    EXPECT_EQ(setup.error, "");
    const Json section = teamSection();
    EXPECT_EQ(section.at("endpoint"), server->endpoint());
    EXPECT_EQ(section.at("uploadAll"), true);
    EXPECT_EQ(section.at("region"), "");
    EXPECT_EQ(section.dump().find("S3RVER"), std::string::npos) << "no key in settings.json";

    status = team({"status"});
    EXPECT_EQ(status.output, "team storage: team at " + server->endpoint() +
                                 " · folder orvel · as Ann Lee · keys in keyring · upload all true\n");

    auto narrowed = good;
    narrowed.insert(narrowed.end(), {"--prefix", "", "--upload-all", "--shared-only"});
    setup = team(narrowed, "S3RVER\n");
    ASSERT_EQ(setup.exitCode, 0) << setup.error;
    EXPECT_EQ(teamSection().at("prefix"), "");
    EXPECT_EQ(teamSection().at("uploadAll"), false);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const auto forget = team({"forget"});
        EXPECT_EQ(forget.exitCode, 0) << forget.error;
        EXPECT_EQ(forget.output, "✓ team storage removed from this computer (nothing deleted from the bucket)\n");
        EXPECT_EQ(team({"status"}).output, notSetUp);
    }
    const auto keyring = ChildProcess::run("/usr/bin/secret-tool", {"search", "--all", "service",
                                                                    "com.kelvane.tovrin.team-storage"});
    EXPECT_EQ(keyring.output, "");
}

TEST_F(TeamCommandsTest, usageErrorsEndWith64) {
    const auto missing = team({"setup", "--endpoint", "https://s3.example.com", "--bucket", "b"}, "s\n");
    EXPECT_EQ(missing.exitCode, 64);
    const auto help = team({});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("setup"), std::string::npos);
}

} // namespace
} // namespace tovrin
