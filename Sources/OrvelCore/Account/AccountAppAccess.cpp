#include "OrvelCore/Account/AccountAppAccess.hpp"

namespace tovrin {

AccountAppAccess::AccountAppAccess(AccountStore& account, std::function<bool()> isApp, std::function<void()> showSignIn)
    : m_account(account)
    , m_isApp(std::move(isApp))
    , m_showSignIn(std::move(showSignIn)) {}

bool AccountAppAccess::allowsCapture() const {
    if (!m_isApp()) return true;
    if (!m_account.serviceBase()) return true; // no hosted service: the gate is open
    return m_account.sessionToken().has_value() && !m_finalising;
}

bool AccountAppAccess::requestAccess() {
    if (allowsCapture()) return true;
    if (m_showSignIn) m_showSignIn();
    return false;
}

void AccountAppAccess::install(std::function<void(std::function<void()>)> accessEnded,
                               std::function<void()> accessReturned) {
    m_accessEnded = std::move(accessEnded);
    m_accessReturned = std::move(accessReturned);
}

void AccountAppAccess::sessionEnded() {
    if (!m_accessEnded || m_finalising) return;
    m_finalising = true;
    m_accessEnded([this, alive = std::weak_ptr(m_alive)] {
        if (alive.expired()) return;
        m_finalising = false;
        if (!allowsCapture() && m_showSignIn) m_showSignIn();
    });
}

void AccountAppAccess::sessionReturned() {
    if (allowsCapture() && m_accessReturned) m_accessReturned();
}

} // namespace tovrin
