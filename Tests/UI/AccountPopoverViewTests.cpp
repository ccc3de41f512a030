#include "OrvelUI/Account/AccountPopoverView.hpp"

#include <QAbstractButton>
#include <QShortcut>

#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "Support/TemporaryFolder.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using AccountPopoverViews = ThemeSheetTest;

TeamSettings ownBucket() {
    TeamSettings team;
    team.endpoint = "https://s3.example.com";
    team.bucket = "notes";
    team.joinLinks = true;
    return team;
}

TeamSettings hostedOwner() {
    TeamSettings team;
    team.workspaceID = "ws-1";
    team.workspaceName = "Field Notes";
    team.hostedMemberName = "Mira";
    team.role = "owner";
    team.plans = true;
    return team;
}

QAbstractButton* buttonTitled(QWidget& view, const QString& title) {
    for (auto* button : view.findChildren<QAbstractButton*>())
        if (button->text() == title && button->isVisible()) return button;
    return nullptr;
}

TEST_F(AccountPopoverViews, theThreeKindsOfStorage) {
    ThemeSheet sheet(520);
    AccountPopover::Operations counted;
    counted.onCountMembers = [](auto completion) { completion(3); };
    counted.onInvite = [](auto completion) { completion("Link copied. Up to 5 people, 7 days."); };

    sheet.add("no team", new AccountPopoverView(AccountMenu(TeamSettings{}, "Mira"), {}, [] {}, nullptr));
    sheet.add("own bucket", new AccountPopoverView(AccountMenu(ownBucket(), "Mira"), {}, [] {}, nullptr));
    auto* hosted = new AccountPopoverView(AccountMenu(hostedOwner(), "Mira"), counted, [] {}, nullptr);
    hosted->popover().appeared();
    hosted->popover().invite();
    sheet.add("hosted, counted, invited", hosted);
    auto member = hostedOwner();
    member.role = "member";
    sheet.add("hosted member", new AccountPopoverView(AccountMenu(member, "Mira"), {}, [] {}, nullptr));
    QApplication::processEvents(); // the replaced content goes
    expectGoldenInBothAppearances(sheet, "account-popover");
}

TEST_F(AccountPopoverViews, theRowsRunTheRecordingsWindowsOperations) {
    TemporaryFolder folder;
    SettingsStore settings(folder / "settings.json", [](const std::string&) {});
    RecordingLive live(queue);
    RecordingsModel model(RecordingLibrary{folder / "Recordings"}, settings, live, queue, queue);
    std::vector<std::string> log;
    model.onManageTeam = [&] { log.push_back("manage"); };
    model.onOpenSettings = [&] { log.push_back("settings"); };
    model.onCountMembers = [&](auto completion) { completion(7); };
    // onOpenPlans and onInvite are missing: the plan row only closes.
    AccountPopoverView view(model, AccountMenu(hostedOwner(), "Mira"), [&] { log.push_back("close"); }, nullptr);
    view.show();
    EXPECT_EQ(view.popover().members(), 7); // asked once on appearing

    ASSERT_TRUE(buttonTitled(view, "Manage Team…"));
    buttonTitled(view, "Manage Team…")->click();
    buttonTitled(view, "Plan and Billing…")->click();
    EXPECT_EQ(log, (std::vector<std::string>{"close", "manage", "close"}));

    buttonTitled(view, "Invite People")->click();
    EXPECT_EQ(view.popover().inviteNote(), std::nullopt);
    EXPECT_FALSE(view.popover().inviting());

    // Ctrl+, while the popover is shown runs "Settings…".
    log.clear();
    const auto shortcuts = view.findChildren<QShortcut*>();
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts[0]->key(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    Q_EMIT shortcuts[0]->activated();
    EXPECT_EQ(log, (std::vector<std::string>{"close", "settings"}));
    EXPECT_TRUE(buttonTitled(view, "Settings…"));
}

TEST_F(AccountPopoverViews, theAccountRowAsksForTheAccountSettings) {
    int requests = 0;
    const auto observed = openAccountSettingsRequests().connect([&] { ++requests; });
    AccountPopoverView view(AccountMenu(TeamSettings{}, "Mira"), {}, [] {}, nullptr);
    view.show();
    buttonTitled(view, "Tovrin Account…")->click();
    EXPECT_EQ(requests, 1);
}

} // namespace
} // namespace tovrin
