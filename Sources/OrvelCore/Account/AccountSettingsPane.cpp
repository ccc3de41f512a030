#include "OrvelCore/Account/AccountSettingsPane.hpp"

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

std::string AccountSettingsPane::aiStatus(const AccountStore& account) {
    if (!account.isConfigured()) return localized("Not configured");
    if (account.loading()) return localized("Checking…");
    if (account.configuration() && !account.configuration()->enabled) return localized("Temporarily unavailable");
    if (!account.isSignedIn()) return localized("Sign in to use it.");
    const auto& usage = account.usage();
    if (usage && usage->reason == "ai_unavailable") return localized("Temporarily unavailable");
    if (usage && !usage->available) return localized("Usage limit reached");
    return localized("Included");
}

AccountSettingsPane AccountSettingsPane::of(const AccountStore& account, const std::string& locale) {
    AccountSettingsPane pane;
    if (account.user()) pane.user = User{account.user()->name, account.user()->email};
    if (account.error()) pane.error = ErrorRow{*account.error(), account.isConfigured(), !account.loading()};
    pane.status = aiStatus(account);
    if (const auto& usage = account.usage()) {
        pane.todaysRequests = std::to_string(usage->daily.used) + " / " + std::to_string(usage->daily.limit);
        if (!usage->available) pane.limitMessage = usage->limitMessage(locale);
    }
    return pane;
}

} // namespace tovrin
