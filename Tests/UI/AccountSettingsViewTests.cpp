#include "OrvelUI/Account/AccountSettingsView.hpp"

#include <QAbstractButton>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "Support/FakeAlertPresenter.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using AccountSettingsViews = ThemeSheetTest;
using Preview = AccountStore::Preview;

// The reset time of the spent allowance is shown in the user's locale and zone: fixed here.
class FixedZone {
public:
    FixedZone()
        : m_locale(icu::Locale::getDefault())
        , m_zone(icu::TimeZone::createDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    }
    ~FixedZone() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_locale, status);
        icu::TimeZone::setDefault(*m_zone);
    }

private:
    icu::Locale m_locale;
    std::unique_ptr<icu::TimeZone> m_zone;
};

TEST_F(AccountSettingsViews, thePaneInEveryPreviewState) {
    FixedZone zone;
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

} // namespace
} // namespace tovrin
