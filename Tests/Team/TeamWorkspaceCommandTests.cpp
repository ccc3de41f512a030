#include <sstream>

#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Team/TeamCommand.hpp"
#include "OrvelCore/Team/TeamJoin.hpp"
#include "OrvelCore/Team/TeamKeychain.hpp"
#include "Support/LogCapture.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Team/TeamServiceFixture.hpp"

namespace tovrin {
namespace {

TEST(TeamMemberLines, showTheFolderTheNameTheOwnerAndTheDay) {
    struct Case {
        const char* role;
        const char* joinedAt;
        const char* line;
    };
    const Case cases[] = {
        {"owner", "2026-03-01T10:00:00Z", "ann-lee  Ann Lee  (owner)  joined 2026-03-01"},
        {"member", "2026-03-01T10:00:00Z", "ann-lee  Ann Lee  joined 2026-03-01"},
        {"Owner", "ayer", "ann-lee  Ann Lee  joined ayer"},
        {"member", "", "ann-lee  Ann Lee  joined "},
        {"member", "1º de marzo de 2026", "ann-lee  Ann Lee  joined 1º de marz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joinedAt);
        EXPECT_EQ(TeamCommand::memberLine("ann-lee", "Ann Lee", c.role, c.joinedAt), c.line);
    }
}

// The workspace commands over the team service double, in this process.
class TeamWorkspaceCommandTests : public TeamServiceFixture {
protected:
    TeamWorkspaceCommandTests() {
        token = service.addMember("Ann Lee", "owner");
        Settings settings = store.current();
        settings.team.workspaceID = service.workspaceID();
        settings.team.workspaceName = "Acme Studio";
        store.save(settings);
        TeamKeychain(keychain).saveSession(token, TeamKeychain::sessionAccount(service.workspaceID(), service.baseURL()));
    }

    TeamCommand::Context context() {
        return {queue, queue, session, keychain, folder / "settings.json", folder / "Recordings", input, output,
                [] { return std::optional<std::string>("Account Name"); }};
    }

    // The failure line of a command that failed, or none when it succeeded.
    template <class Command>
    std::optional<std::string> failure(Command command) {
        LogCapture log;
        try {
            command();
        } catch (const SilentExit& exit) {
            EXPECT_EQ(exit.code, 1);
            return log.lines().empty() ? "" : log.lines().back();
        }
        return std::nullopt;
    }

    std::string token;
    MemoryKeychain keychain;
    SettingsStore store{folder / "settings.json"};
    std::istringstream input;
    std::ostringstream output;
};

TEST_F(TeamWorkspaceCommandTests, removeTakesTheFirstMemberWhoseFolderOrIdMatches) {
    // The id of the first member is the folder name of a later one.
    service.answer("/api/team/members", 200,
                   R"({"members":[{"id":"carl","name":"Ann Lee","slug":"ann-lee","role":"owner","joinedAt":"x"},)"
                   R"({"id":"m9","name":"Carl","slug":"carl","role":"member","joinedAt":"x"}]})");
    service.answer("/api/team/members/carl", 200, "{}");
    EXPECT_EQ(failure([&] { TeamCommand::remove(context(), "carl"); }), std::nullopt);
    EXPECT_EQ(service.requests().back().method, "DELETE");
    EXPECT_EQ(service.requests().back().path, "/api/team/members/carl");
    EXPECT_EQ(output.str(), "✓ removed carl; their computers can no longer read or upload\n");

    const auto deletions = service.requests().size();
    EXPECT_EQ(failure([&] { TeamCommand::remove(context(), "Carl"); }),
              "could not remove: nobody called Carl (tovrin team members)");
    EXPECT_EQ(service.requests().size(), deletions + 1) << "the list is read, nothing is deleted";

    service.answer("/api/team/members/carl", 403, R"({"error":"Solo quien administra."})");
    EXPECT_EQ(failure([&] { TeamCommand::remove(context(), "carl"); }), "could not remove: Solo quien administra.");
}

TEST_F(TeamWorkspaceCommandTests, aSessionSavedForAnotherServiceIsNoSessionHere) {
    TeamKeychain(keychain).saveSession(token, TeamKeychain::sessionAccount(service.workspaceID(), "https://elsewhere.example"));
    const std::string outside = "not in a team workspace on this computer (tovrin team join <link>)";
    EXPECT_EQ(failure([&] { TeamCommand::members(context()); }), outside);
    EXPECT_EQ(failure([&] { TeamCommand::invite(context(), false, std::nullopt, std::nullopt); }), outside);
    EXPECT_TRUE(service.requests().empty()) << "the token goes nowhere";
}

} // namespace
} // namespace tovrin
