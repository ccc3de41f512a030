// The join-a-team window's invite action: the link the team service made lands on the X
// clipboard, where another program reads it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "EndToEnd/DictationDesktop.hpp"
#include "OrvelCore/Team/TeamJoin.hpp"
#include "OrvelCore/Team/TeamKeychain.hpp"
#include "OrvelCore/Team/JoinTeamForm.hpp"
#include "OrvelCore/Team/TeamSyncModel.hpp"
#include "Platform/Linux/QtWorkspace.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TeamServiceDouble.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {
using namespace DictationDesktop;

TEST(TeamInviteClipboard, anInviteLinkLandsOnTheClipboard) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of scripts/test-env";
    ensureApplication();
    TemporaryFolder folder;
    TeamServiceDouble service(folder.path());
    ScopedEnvironment environment(std::map<std::string, std::string>{
        {"TOVRIN_TEST_CA", service.authorityFile().string()}, {"TOVRIN_SERVICE_URL", service.baseURL()}});
    const std::string token = service.addMember("Ann Lee", "owner");
    SettingsStore store(folder / "settings.json");
    Settings settings = store.current();
    settings.team.workspaceID = service.workspaceID();
    settings.team.workspaceName = "Acme Studio";
    settings.team.hostedMemberName = "Ann Lee";
    settings.team.role = "owner";
    store.save(settings);
    MemoryKeychain keychain;
    TeamKeychain(keychain).saveSession(token, TeamKeychain::sessionAccount(service.workspaceID(), service.baseURL()));

    ManualMainQueue queue;
    HttpSession session(queue);
    QtWorkspace workspace;
    // The window's form and actions, as its invite button runs them.
    auto alive = std::make_shared<int>(0);
    const JoinTeamServices services{store, keychain, session,
                                    [&](const std::string& text) { workspace.copyText(text); }, nullptr, nullptr};
    JoinTeamForm form(store.current().team, "", std::nullopt, services.actions(alive));
    ASSERT_TRUE(form.isMemberView() && form.showsInvite());
    form.pressInvite();
    ASSERT_TRUE(waitFor([&] {
        queue.runPending();
        return form.inviteNote.has_value();
    }));
    EXPECT_EQ(form.inviteNote, "Enlace copiado. Sirve para 25 personas durante 7 días.");

    const auto pasted = runWhileServing("/usr/bin/xclip", {"-selection", "clipboard", "-o"});
    EXPECT_EQ(pasted.exitCode, 0);
    EXPECT_TRUE(pasted.output.starts_with(service.baseURL() + "/join/")) << pasted.output;
    EXPECT_TRUE(TeamJoin::inviteCode(pasted.output, service.baseURL())) << "what is pasted joins";
}

// The account popover's invite item, as the application wires it: the session token comes
// from the session's real keyring, the hosted team client asks the service for a link, and
// the application's workspace puts it on the X clipboard.
TEST(TeamInviteClipboard, thePopoversInviteUsesTheKeyringSessionAndLandsOnTheClipboard) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X server of scripts/test-env";
    if (!std::getenv("TOVRIN_TEST_KEYRING"))
        GTEST_SKIP() << "no unlocked Secret Service keyring: run the tests through scripts/test-env";
    ensureApplication();
    TemporaryFolder folder;
    TeamServiceDouble service(folder.path());
    ScopedEnvironment environment(std::map<std::string, std::string>{
        {"TOVRIN_TEST_CA", service.authorityFile().string()}, {"TOVRIN_SERVICE_URL", service.baseURL()}});
    const std::string token = service.addMember("Ann Lee", "owner");
    SettingsStore store(folder / "settings.json");
    Settings settings = store.current();
    settings.team.workspaceID = service.workspaceID();
    settings.team.workspaceName = "Acme Studio";
    settings.team.hostedMemberName = "Ann Lee";
    settings.team.memberSlug = "ann-lee";
    settings.team.role = "owner";
    store.save(settings);

    SecretServiceKeychain keychain;
    const TeamKeychain team(keychain);
    team.deleteSession();
    ManualMainQueue queue;
    queue.setNow(std::chrono::system_clock::now());
    HttpSession session(queue);
    QtWorkspace workspace;
    RecordingLibrary library{folder / "Recordings"};
    TeamSyncModel model{TeamSyncModel::Services{
        .queue = queue,
        .clock = queue,
        .settings = store,
        .library = library,
        .keychain = keychain,
        .makeBucket = [](const TeamSettings&, const TeamKeychain::Keys&) -> std::shared_ptr<TeamStorage> {
            return nullptr;
        },
        .allowsAccess = nullptr,
        .accountFullName = [] { return std::optional<std::string>("Ann Lee"); },
        .session = &session,
        .copyText = [&](const std::string& text) { workspace.copyText(text); },
    }};
    auto invite = [&] {
        std::optional<std::optional<std::string>> note;
        model.inviteLink([&](std::optional<std::string> text) { note = text; });
        EXPECT_TRUE(waitFor([&] {
            queue.runPending();
            return note.has_value();
        }));
        return note.value_or(std::nullopt);
    };
    workspace.copyText("before");
    // A token saved for another service is never sent, and nothing is copied.
    team.saveSession(token, TeamKeychain::sessionAccount(service.workspaceID(), "https://elsewhere.example.com"));
    EXPECT_EQ(invite(), "This device has no team session. Join again.");
    EXPECT_EQ(runWhileServing("/usr/bin/xclip", {"-selection", "clipboard", "-o"}).output, "before");

    team.saveSession(token, TeamKeychain::sessionAccount(service.workspaceID(), service.baseURL()));
    EXPECT_EQ(invite(), "Link copied. Up to 25 people, 7 days.");
    const auto pasted = runWhileServing("/usr/bin/xclip", {"-selection", "clipboard", "-o"});
    team.deleteSession();
    EXPECT_EQ(pasted.exitCode, 0);
    EXPECT_TRUE(pasted.output.starts_with(service.baseURL() + "/join/")) << pasted.output;
    EXPECT_TRUE(TeamJoin::inviteCode(pasted.output, service.baseURL())) << "what is pasted joins";
}

} // namespace
} // namespace tovrin
