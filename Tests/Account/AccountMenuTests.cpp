#include "OrvelCore/Account/AccountMenu.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using Storage = AccountMenu::Storage;
using Invite = AccountMenu::Invite;

TeamSettings hostedTeam() {
    TeamSettings team;
    team.workspaceID = "ws-1";
    team.workspaceName = "Field Notes";
    team.hostedMemberName = "Mira";
    team.memberName = "Mira (bucket)";
    team.role = "owner";
    team.plans = true;
    return team;
}

TEST(AccountMenu, theSettingsDecideTheStorageTheNameAndTheRows) {
    struct Case {
        const char* name;
        std::function<void(TeamSettings&)> change;
        AccountMenu expected;
    };
    const auto menu = [](Storage storage, std::string name, std::optional<std::string> teamName, bool owner,
                         std::optional<Invite> invite, bool join, bool manage, bool plans) {
        AccountMenu value(TeamSettings{}, "");
        value.storage = storage;
        value.name = std::move(name);
        value.teamName = std::move(teamName);
        value.isOwner = owner;
        value.invite = invite;
        value.showsJoin = join;
        value.showsManage = manage;
        value.showsPlans = plans;
        return value;
    };
    const Case cases[] = {
        {"a hosted owner", [](TeamSettings&) {},
         menu(Storage::hosted, "Mira", "Field Notes", true, Invite::copyLink, false, true, true)},
        {"the role with a capital", [](TeamSettings& t) { t.role = "Owner"; },
         menu(Storage::hosted, "Mira", "Field Notes", false, Invite::ownersOnly, false, true, true)},
        {"no workspace name", [](TeamSettings& t) { t.workspaceName = ""; },
         menu(Storage::hosted, "Mira", std::nullopt, true, Invite::copyLink, false, true, true)},
        {"no hosted member name", [](TeamSettings& t) { t.hostedMemberName = ""; },
         menu(Storage::hosted, "Fallback Name", "Field Notes", true, Invite::copyLink, false, true, true)},
        {"a blank name is shown as it is", [](TeamSettings& t) { t.hostedMemberName = "  "; },
         menu(Storage::hosted, "  ", "Field Notes", true, Invite::copyLink, false, true, true)},
        {"an own bucket",
         [](TeamSettings& t) {
             t = {};
             t.endpoint = "https://s3.example.com";
             t.bucket = "notes";
             t.joinLinks = true;
             t.memberName = "Mira (bucket)";
         },
         menu(Storage::ownBucket, "Mira (bucket)", std::nullopt, false, std::nullopt, true, false, false)},
        {"an endpoint without a bucket",
         [](TeamSettings& t) {
             t = {};
             t.endpoint = "https://s3.example.com";
         },
         menu(Storage::none, "Fallback Name", std::nullopt, false, std::nullopt, false, false, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TeamSettings team = hostedTeam();
        c.change(team);
        EXPECT_EQ(AccountMenu(team, "Fallback Name"), c.expected);
    }
}

TEST(AccountMenu, theSubtitleNamesTheStorageOrTheRoleAndTheCount) {
    TeamSettings member = hostedTeam();
    member.role = "member";
    const AccountMenu hosted(member, "");
    EXPECT_EQ(hosted.subtitle(std::nullopt), "Member");
    EXPECT_EQ(hosted.subtitle(1), "1 member · Member");
    EXPECT_EQ(hosted.subtitle(0), "0 members · Member");
    EXPECT_EQ(hosted.subtitle(2), "2 members · Member");
    EXPECT_EQ(AccountMenu(hostedTeam(), "").subtitle(3), "3 members · Owner");

    TeamSettings bucket;
    bucket.endpoint = "e";
    bucket.bucket = "b";
    EXPECT_EQ(AccountMenu(bucket, "").subtitle(4), "Your own storage");
    EXPECT_EQ(AccountMenu(TeamSettings{}, "").subtitle(4), std::nullopt);
}

TEST(AccountMenu, theInviteNoteRoundsTheDaysToTheExpiry) {
    const Clock::WallTime now{std::chrono::seconds(1'793'491'200)}; // 2026-11-01T00:00:00Z
    struct Case {
        const char* expiresAt;
        int maxUses;
        const char* note;
    };
    const Case cases[] = {
        {"2026-11-02T12:00:00Z", 3, "Link copied. Up to 3 people, 2 days."},     // 36 h: 1.5 rounds up
        {"2026-11-01T11:00:00.000Z", 3, "Link copied. Up to 3 people, 1 days."}, // 11 h
        {"2026-10-30T00:00:00Z", 3, "Link copied. Up to 3 people, 1 days."},     // already over
        {"2026-11-08T00:00:00Z", 5, "Link copied. Up to 5 people, 7 days."},
        {"next week", 5, "Link copied. Up to 5 people, 7 days."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expiresAt);
        EXPECT_EQ(AccountMenu::inviteNote({"https://x.example/j", "member", c.maxUses, c.expiresAt}, now), c.note);
    }
}

// A team service whose answers the test gives.
struct FakeTeamService {
    std::optional<std::string> token = "team-token";
    std::optional<Result<AccountMenu::CreatedInvite>> invite;
    std::optional<Result<std::vector<std::string>>> members;
    std::vector<std::string> tokensSent;
    std::optional<std::string> clipboard;
    ManualMainQueue clock;

    AccountMenu::TeamService service() {
        return {.sessionToken = [this] { return token; },
                .createInvite =
                    [this](const std::string& sent, std::function<void(Result<AccountMenu::CreatedInvite>)> done) {
                        tokensSent.push_back(sent);
                        done(*invite);
                    },
                .members =
                    [this](const std::string& sent, std::function<void(Result<std::vector<std::string>>)> done) {
                        tokensSent.push_back(sent);
                        done(*members);
                    },
                .copyText = [this](const std::string& text) { clipboard = text; },
                .clock = &clock};
    }
};

TEST(AccountMenuRequests, anInviteIsCopiedAndAFailureShowsItsOwnTextAlone) {
    FakeTeamService fake;
    fake.clock.setNow(Clock::WallTime(std::chrono::seconds(1'793'491'200)));
    fake.invite = Result<AccountMenu::CreatedInvite>::success({"https://x.example/j/abc", "member", 5,
                                                               "2026-11-08T00:00:00Z"});
    std::string note;
    AccountMenu::copyInviteLink(TeamSettings{}, fake.service(), [&](std::string text) { note = std::move(text); });
    EXPECT_EQ(note, "Link copied. Up to 5 people, 7 days.");
    EXPECT_EQ(fake.clipboard, "https://x.example/j/abc");
    EXPECT_EQ(fake.tokensSent, std::vector<std::string>{"team-token"}); // sent without a workspace too

    fake.clipboard.reset();
    fake.invite = Result<AccountMenu::CreatedInvite>::failure(
        std::make_exception_ptr(std::runtime_error("Only owners can invite people.")));
    AccountMenu::copyInviteLink(hostedTeam(), fake.service(), [&](std::string text) { note = std::move(text); });
    EXPECT_EQ(note, "Only owners can invite people.");
    EXPECT_EQ(fake.clipboard, std::nullopt);

    fake.token.reset();
    fake.tokensSent.clear();
    AccountMenu::copyInviteLink(hostedTeam(), fake.service(), [&](std::string text) { note = std::move(text); });
    EXPECT_EQ(note, "This device has no team session. Join again.");
    EXPECT_TRUE(fake.tokensSent.empty());
}

TEST(AccountMenuRequests, theMembersAreFetchedOnlyInAWorkspaceWithASession) {
    FakeTeamService fake;
    fake.members = Result<std::vector<std::string>>::success({"Mira", "Jon"});
    std::optional<int> count;
    std::optional<std::vector<std::string>> names;
    AccountMenu::loadMembers(hostedTeam(), fake.service(), [&](std::optional<int> n) { count = n; });
    AccountMenu::memberNames(hostedTeam(), fake.service(), [&](auto list) { names = std::move(list); });
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"Mira", "Jon"}));

    fake.tokensSent.clear();
    count = 99;
    AccountMenu::loadMembers(TeamSettings{}, fake.service(), [&](std::optional<int> n) { count = n; });
    EXPECT_EQ(count, std::nullopt);
    EXPECT_TRUE(fake.tokensSent.empty());

    fake.members = Result<std::vector<std::string>>::failure(std::make_exception_ptr(std::runtime_error("HTTP 500: ")));
    count = 99;
    AccountMenu::loadMembers(hostedTeam(), fake.service(), [&](std::optional<int> n) { count = n; });
    EXPECT_EQ(count, std::nullopt);
}

} // namespace
} // namespace tovrin
