#include "OrvelCore/Team/TeamJoin.hpp"

#include <fstream>

#include "OrvelCore/Team/TeamKeychain.hpp"
#include "Support/FolderInTheWay.hpp"
#include "Support/LogCapture.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Team/TeamServiceFixture.hpp"

namespace tovrin {
namespace {

TEST(TeamJoinCodes, findsTheCodeInWhatIsPasted) {
    const std::string service = "https://teams.example.com";
    struct Case {
        std::string pasted;
        std::optional<std::string> code;
    };
    const Case cases[] = {
        {" \tAbCd-_12\n", "AbCd-_12"},
        {"Abcdefg", std::nullopt},
        {std::string(64, 'a'), std::string(64, 'a')},
        {std::string(65, 'a'), std::nullopt},
        {"abcd efgh", std::nullopt},
        {"tovrin://join/Code1234", "Code1234"},
        {"TOVRIN://join/Code1234", "Code1234"},
        {"orvel-codex://join/Code1234", "Code1234"},
        {"tovrin://JOIN/Code1234", std::nullopt},
        {"tovrin://join/Code1234/more", std::nullopt},
        {"tovrin://join/Code123", std::nullopt},
        {"https://teams.example.com/join/Code1234", "Code1234"},
        {"https://www.teams.example.com/join/Code1234?from=mail#top", "Code1234"},
        {"https://TEAMS.example.com/join/Code1234", "Code1234"},
        {"http://teams.example.com/join/Code1234", std::nullopt},
        {"https://teams.example.com:8443/join/Code1234", std::nullopt},
        {"https://teams.example.com/Join/Code1234", std::nullopt},
        {"https://other.example.com/join/Code1234", std::nullopt},
        {"https://teams.example.com/join/Code1234/x", std::nullopt},
        {"ftp://teams.example.com/join/Code1234", std::nullopt},
        {"not a link at all", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        EXPECT_EQ(TeamJoin::inviteCode(c.pasted, service), c.code);
    }
    EXPECT_EQ(TeamJoin::inviteCode("http://127.0.0.1:8787/join/Code1234", "http://127.0.0.1:8787/"), "Code1234");
    EXPECT_EQ(TeamJoin::inviteCode("https://teams.example.com/join/Code1234", ""), std::nullopt);

    EXPECT_FALSE(TeamJoin::hasNonCodeCharacter(""));
    EXPECT_FALSE(TeamJoin::hasNonCodeCharacter("aZ09-_"));
    EXPECT_TRUE(TeamJoin::hasNonCodeCharacter("abcé"));
    EXPECT_TRUE(TeamJoin::hasNonCodeCharacter("a.b"));
}

TEST(TeamJoinCodes, namesTheComputerAsPeopleCallIt) {
    TemporaryFolder folder;
    std::ofstream(folder / "machine-info") << "ICON_NAME=computer-laptop\nPRETTY_HOSTNAME=\"Ann's Laptop\"\n";
    EXPECT_EQ(TeamJoin::computerName(folder / "machine-info"), "Ann's Laptop");
    EXPECT_FALSE(TeamJoin::computerName(folder / "missing").empty()) << "the host name, else \"computer\"";
}

class TeamJoinTests : public TeamServiceFixture {
protected:
    void SetUp() override { service.addCode("Welcome1", "member"); }

    TeamJoin::Services services() { return {store, keychain, session}; }

    Result<TeamJoin::Joined> join(const std::string& code, const std::string& name = "Bea Ruiz",
                                  const std::string& device = "Bea's Desk") {
        return await<TeamJoin::Joined>(
            [&](auto done) { TeamJoin::join(code, name, service.baseURL(), device, session, done); });
    }

    Result<void> adopt(const TeamJoin::Joined& joined, const std::string& from) {
        return await<void>([&](auto done) { TeamJoin::adopt(joined, from, services(), done); });
    }

    // This computer as a member of the double's workspace, with `role`.
    std::string joinedAs(const std::string& name, const std::string& role) {
        const std::string token = service.addMember(name, role);
        Settings settings = store.current();
        settings.team.workspaceID = service.workspaceID();
        settings.team.workspaceName = "Acme Studio";
        settings.team.hostedMemberName = name;
        settings.team.memberSlug = TeamSettings::slug(name);
        settings.team.role = role;
        store.save(settings);
        TeamKeychain(keychain).saveSession(token, TeamKeychain::sessionAccount(service.workspaceID(), service.baseURL()));
        return token;
    }

    TeamSettings team() const { return store.current().team; }

    MemoryKeychain keychain;
    SettingsStore store{folder / "settings.json"};
};

TEST_F(TeamJoinTests, joinsAndAdoptsTheWorkspace) {
    const auto joined = join("Welcome1");
    ASSERT_TRUE(joined) << text(joined.error());
    EXPECT_EQ(joined.value().workspace, (TeamJoin::Joined::Workspace{"ws-1", "Acme Studio"}));
    EXPECT_EQ(joined.value().member.name, "Bea Ruiz");
    EXPECT_EQ(joined.value().member.slug, "bea-ruiz");
    EXPECT_EQ(joined.value().member.role, "member");

    const auto sent = service.requests("/api/team/join").front();
    EXPECT_EQ(sent.header("Authorization"), "");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(Json::parse(sent.body), (Json{{"code", "Welcome1"}, {"name", "Bea Ruiz"}, {"device", "Bea's Desk"}}));

    Settings before = store.current();
    before.team.uploadAll = true;
    before.team.endpoint = "https://s3.example.com";
    store.save(before);
    ASSERT_TRUE(adopt(joined.value(), service.baseURL()));
    EXPECT_EQ(team().service, "") << "the built-in service is not written out";
    EXPECT_EQ(team().workspaceID, "ws-1");
    EXPECT_EQ(team().workspaceName, "Acme Studio");
    EXPECT_EQ(team().hostedMemberName, "Bea Ruiz");
    EXPECT_EQ(team().memberSlug, "bea-ruiz");
    EXPECT_EQ(team().role, "member");
    EXPECT_FALSE(team().uploadAll);
    EXPECT_EQ(team().endpoint, "https://s3.example.com") << "the own bucket stays";
    EXPECT_EQ(TeamJoin::sessionToken(team(), keychain), joined.value().token);
}

TEST_F(TeamJoinTests, aJoinFromAnotherServiceRemembersThatService) {
    service.addCode("Welcome2", "member");
    const std::string other = service.baseURL() + "/";
    const auto joined = join("Welcome2");
    ASSERT_TRUE(joined);
    ASSERT_TRUE(adopt(joined.value(), other));
    EXPECT_EQ(team().service, other);
    EXPECT_EQ(TeamJoin::sessionToken(team(), keychain), joined.value().token);

    // The token goes to nothing but the workspace and the service it was saved for.
    for (const char* elsewhere : {"https://teams.example.com", "http://127.0.0.1:1"}) {
        TeamSettings moved = team();
        moved.service = elsewhere;
        EXPECT_EQ(TeamJoin::sessionToken(moved, keychain), std::nullopt) << elsewhere;
    }
    TeamSettings otherWorkspace = team();
    otherWorkspace.workspaceID = "ws-2";
    EXPECT_EQ(TeamJoin::sessionToken(otherWorkspace, keychain), std::nullopt);
}

TEST_F(TeamJoinTests, aRefusedJoinSaysWhy) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        std::string text;
    };
    const Case cases[] = {
        {"a gateway page", 502, "<html>Bad gateway</html>", "El servicio respondió 502."},
        {"the service's words", 404, R"({"error":"Ese enlace ya no existe."})", "Ese enlace ya no existe."},
        {"an expired session is nothing special", 401, "", "El servicio respondió 401."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.answer("/api/team/join", c.status, c.body);
        const auto joined = join("Welcome1");
        ASSERT_FALSE(joined);
        EXPECT_TRUE(is<TeamJoin::JoinError>(joined.error()));
        EXPECT_EQ(text(joined.error()), c.text);
    }
    service.answer("/api/team/join", 200, R"({"token":"t","workspace":{"id":"w"}})");
    const auto undecodable = join("Welcome1");
    ASSERT_FALSE(undecodable);
    EXPECT_TRUE(is<DecodingError>(undecodable.error()));

    // A join answers with a session and a workspace: a reply of megabytes, or of a million
    // values within them, is no join.
    std::string wide = R"({"token":"t","workspace":{"id":"w","name":"Acme"},"pad":[{})";
    for (int index = 1; index < 300'000; ++index) wide += ",{}";
    for (const std::string& body : {wide + "]}", R"({"token":"t","workspace":{"id":"w","name":")" +
                                                      std::string(2u << 20, 'A') + "\"}}"}) {
        service.answer("/api/team/join", 200, body);
        const auto refused = join("Welcome1");
        ASSERT_FALSE(refused);
    }

    service.answer("/api/team/join", 0, "");
    const auto unknown = join("Unknown1");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(text(unknown.error()), "Ese enlace de invitación no existe.");
}

TEST_F(TeamJoinTests, adoptingWhileTheOldTeamWillNotLetGoChangesNothing) {
    const std::string oldToken = joinedAs("Ann Lee", "owner");
    service.addMember("Carl Diaz", "member"); // Ann is the only owner of a team with people in it
    const TeamSettings before = team();
    const auto joined = join("Welcome1");
    ASSERT_TRUE(joined);

    const auto adopted = adopt(joined.value(), service.baseURL());
    ASSERT_FALSE(adopted);
    EXPECT_EQ(text(adopted.error()), "Eres la única persona que administra el equipo.");
    EXPECT_EQ(service.requests("/api/team/leave").size(), 2u) << "the failure came before the session was ended";
    EXPECT_EQ(service.requests("/api/team/leave").back().header("Authorization"), "Bearer " + joined.value().token)
        << "the new session is ended on the service";
    EXPECT_EQ(team(), before);
    EXPECT_EQ(TeamJoin::sessionToken(team(), keychain), oldToken);
}

TEST_F(TeamJoinTests, aSessionTheKeyringWillNotTakeIsEndedOnTheService) {
    const auto joined = join("Welcome1");
    ASSERT_TRUE(joined);
    keychain.failing = true;
    const auto adopted = adopt(joined.value(), service.baseURL());
    ASSERT_FALSE(adopted);
    EXPECT_EQ(text(adopted.error()), "No se pudo guardar la sesión en el llavero (the keyring is not available). "
                                     "Pide un enlace nuevo y vuelve a intentarlo.");
    EXPECT_EQ(team().workspaceID, "");
    // The failure is told once the service has heard the session end: a command that exits on
    // it leaves no member behind who never arrived.
    EXPECT_EQ(service.requests("/api/team/leave").size(), 1u);
    EXPECT_TRUE(service.members().empty());
}

// Settings that cannot be saved make a join or a leave fail with why: a joined session would
// otherwise stay in the keyring for a workspace no settings name, and a leave would claim the
// workspace is gone while the settings still hold it.
TEST_F(TeamJoinTests, aJoinOrLeaveWhoseSettingsCannotBeSavedSaysSo) {
    const auto joined = join("Welcome1");
    ASSERT_TRUE(joined);
    putFolderInTheWay(folder / "settings.json");
    const auto adopted = adopt(joined.value(), service.baseURL());
    ASSERT_FALSE(adopted);
    EXPECT_TRUE(text(adopted.error()).starts_with("Couldn’t save the settings: ")) << text(adopted.error());
    EXPECT_EQ(TeamKeychain(keychain).session(), std::nullopt);
    EXPECT_TRUE(service.members().empty()) << "the failure came before the session was ended";

    std::filesystem::remove_all(folder / "settings.json");
    joinedAs("Dee Moss", "member");
    putFolderInTheWay(folder / "settings.json");
    const auto left = await<void>([&](auto done) { TeamJoin::leave(services(), done); });
    ASSERT_FALSE(left);
    EXPECT_TRUE(text(left.error()).starts_with("Couldn’t save the settings: ")) << text(left.error());
}

TEST_F(TeamJoinTests, leavingEndsTheSessionOrSaysWhyNot) {
    auto leave = [&] { return await<void>([&](auto done) { TeamJoin::leave(services(), done); }); };

    // Without a session nothing is asked and the fields are emptied.
    Settings settings = store.current();
    settings.team.workspaceID = "ws-9";
    settings.team.workspaceName = "Old";
    settings.team.uploadAll = true;
    store.save(settings);
    ASSERT_TRUE(leave());
    EXPECT_EQ(team().workspaceID, "");
    EXPECT_EQ(team().workspaceName, "");
    EXPECT_TRUE(team().uploadAll) << "leaving keeps the upload choice";
    EXPECT_TRUE(service.requests("/api/team/leave").empty());

    struct Case {
        const char* name;
        int status;
        const char* body;
        std::optional<std::string> failure;
        bool warned;
    };
    const Case cases[] = {
        {"the session had ended", 401, "", std::nullopt, false},
        {"the only owner", 409, R"({"error":"Invita antes a otra persona."})", "Invita antes a otra persona.", false},
        {"the service is down", 500, "", TeamJoin::contactFailureText, true},
        {"left", 0, "", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string token = joinedAs("Dee Moss", "member");
        service.answer("/api/team/leave", c.status, c.body);
        LogCapture log;
        const auto left = leave();
        EXPECT_EQ(service.requests("/api/team/leave").back().header("Authorization"), "Bearer " + token);
        EXPECT_EQ(log.contains("warning: team: could not end the session on the service: HTTP 500: "), c.warned);
        if (c.failure) {
            ASSERT_FALSE(left);
            EXPECT_EQ(text(left.error()), *c.failure);
            EXPECT_EQ(team().workspaceID, "ws-1");
            EXPECT_EQ(TeamJoin::sessionToken(team(), keychain), token);
        } else {
            EXPECT_TRUE(left) << text(left.error());
            EXPECT_EQ(team().workspaceID, "");
            EXPECT_EQ(team().hostedMemberName, "");
            EXPECT_EQ(TeamKeychain(keychain).session(), std::nullopt);
        }
    }
}

TEST_F(TeamJoinTests, checksWhetherTheCurrentTeamMayBeLeft) {
    auto check = [&] { return await<void>([&](auto done) { TeamJoin::ensureCanLeave(services(), done); }); };
    EXPECT_TRUE(check()) << "in no team";
    joinedAs("Ann Lee", "owner");
    Settings unnamed = store.current();
    unnamed.team.workspaceName = "";
    store.save(unnamed);

    struct Case {
        const char* name;
        std::optional<bool> canLeave;
        int status;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        {"no answer given", std::nullopt, 0, std::nullopt},
        {"may leave", true, 0, std::nullopt},
        {"the only owner", false, 0,
         "Eres la única persona que administra . Antes de unirte a otro equipo, invita a alguien como administrador."},
        {"an expired session", std::nullopt, 401, std::nullopt},
        {"the service is down", std::nullopt, 503, TeamJoin::contactFailureText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.setCanLeave(c.canLeave);
        service.answer("/api/team/me", c.status, "");
        const auto checked = check();
        EXPECT_EQ(checked ? std::nullopt : std::optional(text(checked.error())), c.failure);
    }
    service.answer("/api/team/me", 200, "[]");
    EXPECT_EQ(text(check().error()), TeamJoin::contactFailureText) << "an undecodable answer";
}

TEST_F(TeamJoinTests, listsMembersAndMakesInvites) {
    const std::string token = joinedAs("Ann Lee", "owner");
    service.addMember("Carl \u202EDiaz", "member"); // the window shows the name without the override acting
    auto members = [&] {
        return await<std::vector<TeamJoin::Member>>(
            [&](auto done) { TeamJoin::members(service.baseURL(), token, session, done); });
    };
    const auto listed = members();
    ASSERT_TRUE(listed) << text(listed.error());
    ASSERT_EQ(listed.value().size(), 2u);
    EXPECT_EQ(listed.value()[1], (TeamJoin::Member{"m2", "Carl Diaz", "carl-diaz", "member", "2026-03-01T10:00:00Z"}));

    service.answer("/api/team/members", 403, "");
    EXPECT_EQ(text(members().error()), "HTTP 403: ");
    EXPECT_FALSE(is<TeamJoin::JoinError>(members().error()));
    service.answer("/api/team/members", 403, R"({"error":"Solo para el equipo."})");
    EXPECT_EQ(text(members().error()), "Solo para el equipo.");
    EXPECT_TRUE(is<TeamJoin::JoinError>(members().error()));
    service.answer("/api/team/members", 401, "");
    EXPECT_EQ(text(members().error()), HostedTeamClient::expiredSessionText);
    service.answer("/api/team/members", 200, R"({"members":[{"id":"x"}]})");
    EXPECT_TRUE(is<DecodingError>(members().error()));

    const HostedTeamClient client(service.baseURL(), token, session);
    struct Case {
        std::string role;
        std::optional<int> uses;
        std::optional<int> days;
        Json body;
        int maxUses;
    };
    const Case cases[] = {
        {"member", std::nullopt, std::nullopt, {{"role", "member"}}, 25},
        {"owner", 1, std::nullopt, {{"role", "owner"}, {"uses", 1}}, 1},
        {"member", 3, 2, {{"role", "member"}, {"uses", 3}, {"days", 2}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.dump());
        const auto invited = await<TeamJoin::Invite>(
            [&](auto done) { TeamJoin::invite(c.role, c.uses, c.days, client, done); });
        ASSERT_TRUE(invited) << text(invited.error());
        EXPECT_EQ(Json::parse(service.requests("/api/team/invites").back().body), c.body);
        EXPECT_EQ(invited.value().role, c.role);
        EXPECT_EQ(invited.value().maxUses, c.maxUses);
        EXPECT_TRUE(TeamJoin::inviteCode(invited.value().url, service.baseURL())) << invited.value().url;
    }
    const auto refused = await<TeamJoin::Invite>(
        [&](auto done) { TeamJoin::invite("member", 0, std::nullopt, client, done); });
    EXPECT_EQ(text(refused.error()), "El enlace necesita al menos un uso y un día.");
}

} // namespace
} // namespace tovrin
