#pragma once

#include <functional>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Account/AppAccess.hpp"

namespace tovrin {

// Capture access from the account. A command-line run, and a build whose hosted service is
// not configured, may always capture; the application otherwise needs a session and no
// capture waiting to be finalised after the session ended. Main thread only.
class AccountAppAccess final : public AppAccess {
public:
    // `showSignIn` refreshes the account access and brings up the sign-in window.
    AccountAppAccess(AccountStore& account, std::function<bool()> isApp, std::function<void()> showSignIn);

    bool allowsCapture() const override;
    bool requestAccess() override;
    std::optional<std::string> userEmail() const override { return std::nullopt; }
    void install(std::function<void(std::function<void()>)> accessEnded, std::function<void()> accessReturned) override;

    // The session ended: the capture is finalised by the installed hook, and capture stays
    // refused until it has been.
    void sessionEnded();
    // The session is back.
    void sessionReturned();

    bool finalising() const { return m_finalising; }

private:
    AccountStore& m_account;
    std::function<bool()> m_isApp;
    std::function<void()> m_showSignIn;
    std::function<void(std::function<void()>)> m_accessEnded;
    std::function<void()> m_accessReturned;
    bool m_finalising = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tovrin
