#include "OrvelUI/Account/AccountSignInButtonsView.hpp"

#include <QAbstractButton>
#include <QVBoxLayout>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using AccountSignInButtonsViews = ThemeSheetTest;
using Preview = AccountStore::Preview;

TEST_F(AccountSignInButtonsViews, theStableLayoutInEveryPreviewState) {
    ThemeSheet sheet(560);
    std::vector<std::unique_ptr<AccountStore>> stores;
    for (const Preview state : AccountStore::allPreviews) {
        stores.push_back(AccountStore::preview(state));
        auto* view = new AccountSignInButtonsView(*stores.back(), true, nullptr);
        view->setFixedWidth(300);
        sheet.add(qtText(AccountStore::rawValue(state)), view);
    }
    expectGoldenInBothAppearances(sheet, "account-sign-in-buttons");
}

TEST_F(AccountSignInButtonsViews, theStableLayoutKeepsOneHeight) {
    std::optional<int> height;
    for (const Preview state : AccountStore::allPreviews) {
        SCOPED_TRACE(std::string(AccountStore::rawValue(state)));
        const auto store = AccountStore::preview(state);
        store->setError("A long error text that the service sent, long enough to wrap onto a second line here.");
        AccountSignInButtonsView view(*store, true, nullptr);
        view.setFixedWidth(300);
        view.adjustSize();
        if (!height) height = view.height();
        EXPECT_EQ(view.height(), *height);
    }
    EXPECT_EQ(height, 3 * 32 + 32 + 3 * 8);
}

TEST_F(AccountSignInButtonsViews, aButtonSignsInWithItsOwnProvider) {
    const auto store = AccountStore::preview(Preview::disconnected);
    AccountSignInButtonsView view(*store, false, nullptr);
    const auto buttons = view.findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->text(), "Continue with Microsoft");
    EXPECT_EQ(buttons[1]->text(), "Continue with Google");
    EXPECT_EQ(buttons[2]->text(), "Continue with Apple");
    EXPECT_TRUE(buttons[1]->isEnabled());
}

} // namespace
} // namespace tovrin
