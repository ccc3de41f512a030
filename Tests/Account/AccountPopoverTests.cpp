#include "OrvelCore/Account/AccountPopover.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Action = AccountPopover::Action;

TeamSettings noTeam() {
    TeamSettings team;
    team.joinLinks = false;
    team.plans = false;
    return team;
}

TeamSettings ownBucket() {
    TeamSettings team;
    team.endpoint = "https://s3.example.com";
    team.bucket = "notes";
    team.joinLinks = true;
    return team;
}

TeamSettings hosted(const std::string& role) {
    TeamSettings team;
    team.workspaceID = "ws-1";
    team.workspaceName = "Field Notes";
    team.hostedMemberName = "Mira";
    team.role = role;
    team.plans = true;
    return team;
}

std::vector<std::string> titles(const AccountPopover& popover) {
    std::vector<std::string> result;
    for (const auto& row : popover.rows()) result.push_back(row.title);
    return result;
}

TEST(AccountPopover, theHeaderInviteAreaAndRowsFollowTheTeam) {
    struct Case {
        const char* name;
        TeamSettings team;
        std::string title;
        std::optional<std::string> subtitle;
        std::optional<AccountMenu::Invite> invite;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"no team", noTeam(), "Just you", std::nullopt, std::nullopt, {"Tovrin Account…", "Settings…"}},
        {"an own bucket with join links", ownBucket(), "Team", "Your own storage", std::nullopt,
         {"Tovrin Account…", "Join a Team…", "Settings…"}},
        {"a hosted owner", hosted("owner"), "Field Notes", "Owner", AccountMenu::Invite::copyLink,
         {"Tovrin Account…", "Manage Team…", "Plan and Billing…", "Settings…"}},
        {"a hosted member", hosted("member"), "Field Notes", "Member", AccountMenu::Invite::ownersOnly,
         {"Tovrin Account…", "Manage Team…", "Plan and Billing…", "Settings…"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountPopover popover(AccountMenu(c.team, "Mira"), {}, [] {});
        EXPECT_EQ(popover.title(), c.title);
        EXPECT_EQ(popover.subtitle(), c.subtitle);
        EXPECT_EQ(popover.menu().invite, c.invite);
        EXPECT_EQ(titles(popover), c.rows);
    }

    // Without a workspace name a hosted team reads "Team".
    auto unnamed = hosted("owner");
    unnamed.workspaceName = "";
    EXPECT_EQ(AccountPopover(AccountMenu(unnamed, "Mira"), {}, [] {}).title(), "Team");
}

TEST(AccountPopover, theCountArrivesForAHostedWorkspaceOnly) {
    std::function<void(std::optional<int>)> reply;
    int asked = 0;
    AccountPopover::Operations operations;
    operations.onCountMembers = [&](std::function<void(std::optional<int>)> completion) {
        ++asked;
        reply = std::move(completion);
    };

    AccountPopover bucket(AccountMenu(ownBucket(), "Mira"), operations, [] {});
    bucket.appeared();
    EXPECT_EQ(asked, 0);

    AccountPopover popover(AccountMenu(hosted("owner"), "Mira"), operations, [] {});
    popover.appeared();
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(popover.subtitle(), "Owner"); // the role word until the count comes
    reply(3);
    EXPECT_EQ(popover.members(), 3);
    EXPECT_EQ(popover.subtitle(), "3 members · Owner");

    // A count that cannot be had leaves the role word.
    AccountPopover failed(AccountMenu(hosted("owner"), "Mira"), operations, [] {});
    failed.appeared();
    reply(std::nullopt);
    EXPECT_EQ(failed.subtitle(), "Owner");

    // A reply after the popover closed is dropped.
    auto gone = std::make_unique<AccountPopover>(AccountMenu(hosted("owner"), "Mira"), operations, [] {});
    gone->appeared();
    gone.reset();
    reply(5);
}

TEST(AccountPopover, oneInviteRequestAtATime) {
    std::vector<std::function<void(std::optional<std::string>)>> requests;
    AccountPopover::Operations operations;
    operations.onInvite = [&](std::function<void(std::optional<std::string>)> completion) {
        requests.push_back(std::move(completion));
    };
    AccountPopover popover(AccountMenu(hosted("owner"), "Mira"), operations, [] {});

    popover.invite();
    EXPECT_TRUE(popover.inviting());
    popover.invite(); // the button is disabled while the first runs
    ASSERT_EQ(requests.size(), 1u);

    requests[0]("Link copied. Up to 5 people, 7 days.");
    EXPECT_FALSE(popover.inviting());
    EXPECT_EQ(popover.inviteNote(), "Link copied. Up to 5 people, 7 days.");

    // The next invite replaces the note, with a failure's text too.
    popover.invite();
    ASSERT_EQ(requests.size(), 2u);
    requests[1]("The team service refused the invite.");
    EXPECT_EQ(popover.inviteNote(), "The team service refused the invite.");

    // A member has no invite button: nothing is sent.
    AccountPopover member(AccountMenu(hosted("member"), "Mira"), operations, [] {});
    member.invite();
    EXPECT_EQ(requests.size(), 2u);
}

TEST(AccountPopover, withoutAnInviteOperationTheClickClearsTheNote) {
    std::function<void(std::optional<std::string>)> pending;
    AccountPopover::Operations operations;
    operations.onInvite = [&](std::function<void(std::optional<std::string>)> completion) {
        pending = std::move(completion);
    };
    AccountPopover popover(AccountMenu(hosted("owner"), "Mira"), operations, [] {});
    popover.invite();
    pending("Link copied. Up to 5 people, 7 days.");
    ASSERT_TRUE(popover.inviteNote());

    AccountPopover bare(AccountMenu(hosted("owner"), "Mira"), {}, [] {});
    bare.invite();
    EXPECT_FALSE(bare.inviting());
    EXPECT_EQ(bare.inviteNote(), std::nullopt);
}

TEST(AccountPopover, everyRowClosesFirstThenRunsItsOperation) {
    std::vector<std::string> log;
    AccountPopover::Operations operations;
    operations.onManageTeam = [&] { log.push_back("manage"); };
    operations.onOpenPlans = [&] { log.push_back("plans"); };
    operations.onOpenSettings = [&] { log.push_back("settings"); };
    const auto observed = openAccountSettingsRequests().connect([&] { log.push_back("account settings"); });

    struct Case {
        Action action;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {Action::accountSettings, {"close", "account settings"}},
        {Action::manageTeam, {"close", "manage"}},
        {Action::joinTeam, {"close", "manage"}},
        {Action::plans, {"close", "plans"}},
        {Action::settings, {"close", "settings"}},
    };
    for (const auto& c : cases) {
        log.clear();
        AccountPopover popover(AccountMenu(hosted("owner"), "Mira"), operations, [&] { log.push_back("close"); });
        popover.activate(c.action);
        EXPECT_EQ(log, c.expected);
    }

    // An operation the model does not hold: the popover still closes.
    log.clear();
    AccountPopover bare(AccountMenu(hosted("owner"), "Mira"), {}, [&] { log.push_back("close"); });
    bare.activate(Action::manageTeam);
    bare.activate(Action::plans);
    EXPECT_EQ(log, (std::vector<std::string>{"close", "close"}));
}

TEST(AccountPopover, ctrlCommaRunsTheSettingsRow) {
    int settings = 0;
    int closes = 0;
    AccountPopover::Operations operations;
    operations.onOpenSettings = [&] { ++settings; };
    AccountPopover popover(AccountMenu(noTeam(), "Mira"), operations, [&] { ++closes; });
    EXPECT_TRUE(popover.handleShortcut(','));
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(popover.handleShortcut('a'));
    EXPECT_EQ(settings, 1);
}

TEST(AccountPopover, theRowOperationMayDestroyThePopover) {
    // Whoever presents the popover may tear it down when it closes.
    std::unique_ptr<AccountPopover> popover;
    int settings = 0;
    AccountPopover::Operations operations;
    operations.onOpenSettings = [&] { ++settings; };
    popover = std::make_unique<AccountPopover>(AccountMenu(noTeam(), "Mira"), operations, [&] { popover.reset(); });
    popover->handleShortcut(',');
    EXPECT_EQ(popover, nullptr);
    EXPECT_EQ(settings, 1);
}

} // namespace
} // namespace tovrin
