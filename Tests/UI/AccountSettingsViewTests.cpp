#include "OrvelUI/Account/AccountSettingsView.hpp"

#include <QAbstractButton>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "Support/FakeAlertPresenter.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/ScopedLocale.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using AccountSettingsViews = ThemeSheetTest;
using Preview = AccountStore::Preview;

TEST_F(AccountSettingsViews, thePaneInEveryPreviewState) {
    // The reset time of the spent allowance is shown in the user's locale and zone: fixed here.
    ScopedLocale zone("en_US", "UTC");
    ThemeSheet sheet(720);
    std::vector<std::unique_ptr<AccountStore>> stores;
    for (const Preview state : AccountStore::allPreviews) {
        stores.push_back(AccountStore::preview(state));
        auto* view = new AccountSettingsView(*stores.back(), nullptr, nullptr);
        view->setFixedWidth(440);
        // The sheet places samples at their size hint; wrapped texts need the height for this width.
        view->setFixedHeight(view->heightForWidth(440));
        sheet.add(qtText(AccountStore::rawValue(state)), view);
    }
    expectGoldenInBothAppearances(sheet, "account-settings-pane");
}

QAbstractButton* buttonTitled(QWidget& view, const QString& title) {
    for (auto* button : view.findChildren<QAbstractButton*>())
        if (button->text() == title && button->isVisible()) return button;
    return nullptr;
}

TEST_F(AccountSettingsViews, signingOutIsAskedFirst) {
    MemoryKeychain keychain;
    const TovrinUser user{"u", "Mira Okafor", "mira@example.com", AccountProvider::google};
    keychain.write("com.kelvane.tovrin.account-session", "session", "tok", "Tovrin account");
    keychain.write("com.kelvane.tovrin.account-session", "context",
                   AccountSessionContext{user, AccountStore::tokenHash("tok"), 4102444800}.toJson().dump(), "");
    // No queue: nothing goes to the network, and the revocation fails at once.
    AccountStore store({.keychain = &keychain, .serviceBase = "https://127.0.0.1:1/"});
    ASSERT_TRUE(store.isSignedIn());
    FakeAlertPresenter alerts;
    AccountSettingsView view(store, &alerts, nullptr);
    view.show();

    alerts.reply("Cancel");
    ASSERT_TRUE(buttonTitled(view, "Sign Out"));
    buttonTitled(view, "Sign Out")->click();
    EXPECT_EQ(alerts.titles(), std::vector<std::string>{"Sign out of Tovrin?"});
    EXPECT_TRUE(store.isSignedIn());

    alerts.reply("Sign Out");
    buttonTitled(view, "Sign Out")->click();
    EXPECT_FALSE(store.isSignedIn());
    QApplication::processEvents();
    EXPECT_EQ(buttonTitled(view, "Sign Out"), nullptr);
    EXPECT_TRUE(buttonTitled(view, "Continue with Google"));
    EXPECT_TRUE(buttonTitled(view, "Try Again")); // the revocation could not be confirmed
}

} // namespace
} // namespace tovrin
