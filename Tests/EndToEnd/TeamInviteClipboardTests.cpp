// The join-a-team window's invite action: the link the team service made lands on the X
// clipboard, where another program reads it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "EndToEnd/DictationDesktop.hpp"
#include "OrvelCore/Team/TeamJoin.hpp"
#include "OrvelCore/Team/TeamKeychain.hpp"
#include "OrvelCore/Team/JoinTeamForm.hpp"
#include "Platform/Linux/QtWorkspace.hpp"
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

} // namespace
} // namespace tovrin
