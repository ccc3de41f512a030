#include "OrvelCore/Account/AccountSignInButtons.hpp"

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

using Kind = AccountSignInButtons::Status::Kind;

AccountSignInButtons::Status statusOf(const AccountStore& account, bool stableLayout) {
    const auto& configuration = account.configuration();
    if (account.signingOut()) return {Kind::progress, localized("Saving your recording…"), ""};
    if (account.signingIn()) return {Kind::cancel, "", localized("Cancel")};
    if (account.loading()) return {Kind::progress, localized("Checking account…"), ""};
    // Nothing to check again in a build without a service. The plain layout says nothing: the
    // settings pane that holds it shows the same sentence in its own error row.
    if (!account.isConfigured()) {
        if (!stableLayout) return {};
        return {Kind::note, localized(AccountStore::notConfiguredMessage), ""};
    }
    if (!configuration) {
        return {Kind::retry, account.error().value_or(localized("Sign-in is temporarily unavailable.")),
                localized("Check Connection")};
    }
    const auto& offered = configuration->providers;
    if (!configuration->enabled || (!offered.google && !offered.microsoft && !offered.apple)) {
        return {Kind::retry, localized("Sign-in is temporarily unavailable."), localized("Check Again")};
    }
    if (!stableLayout) return {};
    if (account.error()) return {Kind::error, *account.error(), ""};
    if (!offered.google) return {Kind::note, localized("Google sign-in is not available yet."), ""};
    return {};
}

} // namespace

std::string AccountSignInButtons::displayName(AccountProvider provider) {
    switch (provider) {
    case AccountProvider::google: return "Google";
    case AccountProvider::microsoft: return "Microsoft";
    case AccountProvider::apple: return "Apple";
    }
    return "Google";
}

AccountSignInButtons AccountSignInButtons::of(const AccountStore& account, bool stableLayout) {
    AccountSignInButtons view;
    const auto& configuration = account.configuration();
    view.showsButtons = stableLayout || (!account.signingOut() && !account.signingIn() &&
                                         (!configuration || configuration->enabled));
    for (std::size_t index = 0; index < buttonOrder.size(); ++index) {
        const AccountProvider provider = buttonOrder[index];
        Button& button = view.buttons[index];
        button.provider = provider;
        button.connecting = account.signingIn() == provider;
        button.title = localizedFormat(button.connecting ? "Connecting to %@…" : "Continue with %@",
                                       {displayName(provider)});
        button.enabled = !account.loading() && !account.signingOut() && !account.signingIn() && configuration &&
                         configuration->enabled && configuration->providers.offers(provider);
        button.inked = button.connecting || button.enabled;
    }
    view.status = statusOf(account, stableLayout);
    return view;
}

} // namespace tovrin
