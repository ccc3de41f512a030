#include <fstream>

#include "OrvelCore/Team/JoinTeamForm.hpp"
#include "OrvelCore/Team/TeamJoin.hpp"
#include "OrvelCore/Team/TeamStorageForm.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/FolderInTheWay.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Team/TeamServiceFixture.hpp"

namespace tovrin {
namespace {

TeamSettings bucket(const std::string& endpoint = "https://s3.example.com", const std::string& name = "team") {
    TeamSettings team;
    team.endpoint = endpoint;
    team.bucket = name;
    team.memberName = "Ann Lee";
    return team;
}

TEST(TeamStorageFormTests, enablesTestAndSaveOnlyForABucketAndBothKeys) {
    struct Case {
        const char* name;
        TeamSettings team;
        std::string accessKey;
        std::string secretKey;
        bool enabled;
    };
    const Case cases[] = {
        {"all filled", bucket(), "AK", "SK", true},
        {"keys of spaces and tabs", bucket(), " \t", "SK", false},
        {"a secret of no-break spaces", bucket(), "AK", "\u00a0\u2003", false},
        {"no endpoint", bucket(""), "AK", "SK", false},
        {"no bucket", bucket("https://s3.example.com", ""), "AK", "SK", false},
        {"a bucket of spaces counts as filled", bucket("https://s3.example.com", "  "), "AK", "SK", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TeamStorageForm form(c.team, TeamKeychain::Keys{c.accessKey, c.secretKey}, std::nullopt);
        EXPECT_EQ(form.canTest(), c.enabled);
        EXPECT_EQ(form.canSave(), c.enabled);
    }
    TeamStorageForm form(bucket(), std::nullopt, std::nullopt);
    form.accessKey = "  AK\t";
    form.secretKey = "\tSK ";
    EXPECT_EQ(form.keys(), (TeamKeychain::Keys{"AK", "SK"}));
    EXPECT_EQ(form.accessKey, "  AK\t") << "the field keeps what was typed";
}

TEST(TeamStorageFormTests, showsTheCourseOfABucketTest) {
    TeamStorageForm form(bucket(), TeamKeychain::Keys{" AK", "SK "}, std::nullopt);
    std::function<void(std::optional<std::string>)> finish;
    TeamKeychain::Keys checked;
    const TeamStorageForm::Check check = [&](const TeamSettings&, const TeamKeychain::Keys& keys, auto done) {
        checked = keys;
        finish = done;
    };
    EXPECT_EQ(form.result, std::nullopt);
    form.test(check);
    EXPECT_EQ(checked, (TeamKeychain::Keys{"AK", "SK"}));
    EXPECT_EQ(form.status(), TeamStorageForm::Status::testing);
    EXPECT_EQ(form.result, "Testing…");
    EXPECT_FALSE(form.canTest()) << "one test at a time";
    EXPECT_TRUE(form.canSave()) << "a running test does not hold Save";

    finish("The endpoint is not a URL.");
    EXPECT_EQ(form.status(), TeamStorageForm::Status::failure);
    EXPECT_EQ(form.result, "Can’t connect: The endpoint is not a URL.");
    EXPECT_TRUE(form.canSave()) << "a failed test does not hold Save";

    form.test(check);
    finish(std::nullopt);
    EXPECT_EQ(form.status(), TeamStorageForm::Status::success);
    EXPECT_EQ(form.result, "Connected. It can upload, list and delete in this bucket.");

    // A test still running when the form goes lands nowhere.
    auto gone = std::make_unique<TeamStorageForm>(bucket(), TeamKeychain::Keys{"AK", "SK"}, std::nullopt);
    gone->test(check);
    gone.reset();
    finish(std::nullopt);
}

TEST(TeamStorageFormTests, savesOnlyWhatItShowsAndKeysOnlyWhenEdited) {
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    MemoryKeychain keychain;
    TeamSettings stored = bucket();
    stored.memberName = "";
    stored.region = "eu-west-1";
    Settings settings = store.current();
    settings.team = stored;
    store.save(settings);

    TeamStorageForm form(store.current().team, TeamKeychain::Keys{"AK", "SK"}, std::string("Account Name"));
    EXPECT_EQ(form.team.memberName, "Account Name");
    form.team.prefix = "recordings";
    form.team.uploadAll = true;

    // Joined a workspace elsewhere while the window was open: that stays.
    Settings meanwhile = store.current();
    meanwhile.team.workspaceID = "ws-1";
    meanwhile.team.workspaceName = "Acme Studio";
    store.save(meanwhile);

    EXPECT_EQ(form.save(store, &keychain), std::nullopt);
    const TeamSettings saved = store.current().team;
    EXPECT_EQ(saved.memberName, "Account Name");
    EXPECT_EQ(saved.prefix, "recordings");
    EXPECT_TRUE(saved.uploadAll);
    EXPECT_EQ(saved.workspaceID, "ws-1");
    EXPECT_EQ(saved.region, "eu-west-1");
    EXPECT_EQ(TeamKeychain(keychain).keys(), std::nullopt) << "unchanged keys are not written";

    form.secretKey = " SK2 ";
    EXPECT_EQ(form.save(store, nullptr), std::nullopt);
    EXPECT_EQ(TeamKeychain(keychain).keys(), std::nullopt) << "preview keys never reach the keyring";
    EXPECT_EQ(form.save(store, &keychain), std::nullopt);
    EXPECT_EQ(TeamKeychain(keychain).keys(), (TeamKeychain::Keys{"AK", "SK2"}));

    form.secretKey = "SK3";
    form.team.prefix = "never";
    keychain.failing = true;
    const auto failed = form.save(store, &keychain);
    EXPECT_EQ(failed, "Couldn’t keep the keys in the keyring: the keyring is not available");
    EXPECT_EQ(form.result, failed);
    EXPECT_EQ(form.status(), TeamStorageForm::Status::failure);
    EXPECT_EQ(store.current().team.prefix, "recordings") << "nothing is saved after the keys failed";

    // Settings that cannot be saved keep the window open with why, and take the new keys back
    // out of the keyring, which would otherwise hold them for a bucket no settings name.
    keychain.failing = false;
    putFolderInTheWay(folder / "settings.json");
    const auto unsaved = form.save(store, &keychain);
    ASSERT_TRUE(unsaved);
    EXPECT_TRUE(unsaved->starts_with("Couldn’t save the settings: ")) << *unsaved;
    EXPECT_EQ(form.status(), TeamStorageForm::Status::failure);
    EXPECT_EQ(TeamKeychain(keychain).keys(), (TeamKeychain::Keys{"AK", "SK2"}));
}

TeamSettings workspace(const std::string& role = "owner") {
    TeamSettings team;
    team.workspaceID = "ws-1";
    team.workspaceName = "Acme Studio";
    team.hostedMemberName = "Ann Lee";
    team.role = role;
    team.service = "https://teams.example.com";
    return team;
}

TEST(JoinTeamFormTests, picksTheViewTheNameAndTheMessages) {
    const JoinTeamForm member(workspace(), "", std::nullopt, {});
    EXPECT_TRUE(member.isMemberView());
    EXPECT_EQ(member.heading(), "Estás en Acme Studio");
    EXPECT_EQ(member.sharingLine(),
              "Compartes como Ann Lee. Lo que marques como compartido lo ve el resto del equipo.");
    EXPECT_TRUE(member.showsInvite());
    EXPECT_FALSE(JoinTeamForm(workspace("member"), "", std::nullopt, {}).showsInvite());
    EXPECT_FALSE(JoinTeamForm(workspace("Owner"), "", std::nullopt, {}).showsInvite());

    const JoinTeamForm moving(workspace(), "tovrin://join/Code1234", std::nullopt, {});
    EXPECT_FALSE(moving.isMemberView());
    EXPECT_EQ(moving.leavingNote(), "Saldrás de Acme Studio.");
    EXPECT_TRUE(moving.canJoin());
    EXPECT_EQ(moving.linkPlaceholder(), "https://teams.example.com/join/…");

    struct Name {
        const char* hosted;
        const char* member;
        const char* expected;
    };
    const Name names[] = {
        {"Ann Lee", "Bucket Ann", "Ann Lee"},
        {"  ", "Bucket Ann", "  "},
        {"", "Bucket Ann", "Bucket Ann"},
        {"", "", "Account Name"},
    };
    for (const Name& n : names) {
        TeamSettings team;
        team.hostedMemberName = n.hosted;
        team.memberName = n.member;
        EXPECT_EQ(JoinTeamForm(team, "", std::string("Account Name"), {}).name, n.expected) << n.hosted;
    }

    TeamSettings outside;
    outside.service = "https://teams.example.com";
    JoinTeamForm form(outside, "", std::nullopt, {});
    EXPECT_FALSE(form.isMemberView());
    EXPECT_EQ(form.leavingNote(), std::nullopt);
    EXPECT_EQ(form.message(), std::nullopt);
    form.link = "https://elsewhere.example.com/join/Code1234";
    EXPECT_EQ(form.message(), "Eso no parece un enlace de invitación de Tovrin.");
    EXPECT_FALSE(form.canJoin());
    form.link = "https://teams.example.com/join/Code1234";
    form.name = " \t ";
    EXPECT_FALSE(form.canJoin()) << "a name of spaces";
    form.name = "Bea";
    EXPECT_TRUE(form.canJoin());

    TeamSettings unconfigured;
    unconfigured.service = "not a url";
    ScopedEnvironment noService(std::map<std::string, std::string>{{"TOVRIN_SERVICE_URL", ""}});
    const JoinTeamForm nowhere(unconfigured, "tovrin://join/Code1234", std::nullopt, {});
    EXPECT_EQ(nowhere.message(), "the team service is not configured in this build");
    EXPECT_FALSE(nowhere.canJoin());
    EXPECT_EQ(nowhere.linkPlaceholder(), "tovrin://join/…");
    // In a Spanish interface the line reads in Spanish, as the rest of the window does.
    useInterfaceLanguage("es");
    EXPECT_EQ(nowhere.message(), "el servicio del equipo no está configurado en esta versión");
    useInterfaceLanguage("en");
}

TEST(JoinTeamFormTests, runsOneActionAtATime) {
    std::string sentCode, sentName;
    std::function<void(std::optional<std::string>)> answer;
    JoinTeamForm::Actions actions;
    actions.join = [&](const std::string& code, const std::string& name, auto done) {
        sentCode = code;
        sentName = name;
        answer = done;
    };
    actions.invite = [&](auto done) { answer = done; };
    JoinTeamForm form(workspace(), "  https://teams.example.com/join/Code1234\n", std::nullopt, actions);
    form.name = "  Bea Ruiz\t";
    form.pressJoin();
    EXPECT_EQ(sentCode, "Code1234");
    EXPECT_EQ(sentName, "Bea Ruiz");
    EXPECT_TRUE(form.working);
    EXPECT_FALSE(form.canJoin());
    answer("El servicio respondió 502.");
    EXPECT_FALSE(form.working);
    EXPECT_EQ(form.message(), "El servicio respondió 502.");

    form.pressInvite();
    answer("No hay sesión del equipo en este dispositivo. Únete otra vez.");
    EXPECT_EQ(form.inviteNote, "No hay sesión del equipo en este dispositivo. Únete otra vez.");
    EXPECT_EQ(form.failure, "El servicio respondió 502.") << "an invite leaves the failure line";
}

class JoinTeamActionsTests : public TeamServiceFixture {
protected:
    JoinTeamForm::Actions actions() {
        return JoinTeamServices{store, keychain, session, [this](const std::string& text) { copied.push_back(text); },
                                [this] { ++closed; }, [this] { ++changes; }}
            .actions(alive);
    }

    std::optional<std::string> run(const std::function<void(std::function<void(std::optional<std::string>)>)>& action) {
        std::optional<std::optional<std::string>> answer;
        action([&](std::optional<std::string> text) { answer = text; });
        queue.runUntil([&] { return answer.has_value(); });
        return *answer;
    }

    MemoryKeychain keychain;
    SettingsStore store{folder / "settings.json"};
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::vector<std::string> copied;
    int closed = 0;
    int changes = 0;
};

TEST_F(JoinTeamActionsTests, joinInviteAndLeaveAnswerWithWhatTheWindowShows) {
    auto act = actions();
    EXPECT_EQ(run([&](auto done) { act.invite(done); }),
              "No hay sesión del equipo en este dispositivo. Únete otra vez.");
    EXPECT_TRUE(service.requests().empty());

    EXPECT_EQ(run([&](auto done) { act.join("Unknown1", "Ann Lee", done); }), "Ese enlace de invitación no existe.");
    EXPECT_EQ(closed, 0);

    service.addCode("Owners12", "owner");
    EXPECT_EQ(run([&](auto done) { act.join("Owners12", "Ann Lee", done); }), std::nullopt);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(store.current().team.workspaceName, "Acme Studio");

    EXPECT_EQ(run([&](auto done) { act.invite(done); }), "Enlace copiado. Sirve para 25 personas durante 7 días.");
    EXPECT_EQ(Json::parse(service.requests("/api/team/invites").back().body), (Json{{"role", "member"}}));
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_TRUE(TeamJoin::inviteCode(copied[0], service.baseURL()));

    service.answer("/api/team/leave", 500, "");
    EXPECT_EQ(run([&](auto done) { act.leave(done); }), TeamJoin::contactFailureText);
    EXPECT_EQ(closed, 1);
    service.answer("/api/team/leave", 0, "");
    EXPECT_EQ(run([&](auto done) { act.leave(done); }), std::nullopt);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(store.current().team.workspaceID, "");

    alive.reset();
    EXPECT_EQ(run([&](auto done) { act.join("Owners12", "Ann Lee", done); }), "Tovrin se está cerrando.");
    EXPECT_EQ(run([&](auto done) { act.leave(done); }), std::nullopt);
}

} // namespace
} // namespace tovrin
