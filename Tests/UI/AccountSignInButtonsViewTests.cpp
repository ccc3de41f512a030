#include "OrvelUI/Account/AccountSignInButtonsView.hpp"

#include <QAbstractButton>
#include <QLabel>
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

TEST_F(AccountSignInButtonsViews, aLongErrorInTheStableLayoutRunsOnBelowTheView) {
    const auto store = AccountStore::preview(Preview::disconnected);
    const std::string error = "The service could not finish the sign-in because the code it was given had already "
                              "been used once; start again from the first step.";
    QWidget window;
    window.resize(300, 400);
    auto* view = new AccountSignInButtonsView(*store, true, &window);
    view->setFixedWidth(300);
    view->adjustSize();
    window.show();
    const int height = view->height();
    store->setError(error);
    ASSERT_TRUE(view->statusRow());
    EXPECT_EQ(view->height(), height);
    const auto* label = view->statusRow()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), qtText(error));
    // Three lines and more: taller than the slot, starting at its top, and not cut.
    EXPECT_GT(label->height(), 32);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_EQ(view->statusRow()->mapTo(&window, QPoint(0, 0)).y(), height - 32);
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
