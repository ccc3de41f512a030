#include "OrvelCore/Account/AccountStore.hpp"

#include <stdexcept>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

AccountStore* sharedStore = nullptr;

std::optional<std::string> checkedServiceBase(const std::string& address) {
    if (address.empty()) return std::nullopt;
    // The session token goes to this address: only https, or http to this computer.
    if (!Endpoints::isPermitted(address)) {
        Log::warning("account: the service address is neither https nor a loopback address; the service is not "
                     "configured");
        return std::nullopt;
    }
    return address;
}

} // namespace

AccountStore::AccountStore(Options options)
    : m_options(std::move(options)) {
    m_serviceBase = checkedServiceBase(m_options.serviceBase ? *m_options.serviceBase : Endpoints::hostedService());
}

AccountStore& AccountStore::shared() {
    if (!sharedStore) throw std::logic_error("the account store has not been made yet");
    return *sharedStore;
}

void AccountStore::setShared(AccountStore* store) {
    sharedStore = store;
}

void AccountStore::setSessionToken(std::optional<std::string> token) {
    m_sessionToken = std::move(token);
    changed.emit();
}

void AccountStore::setUsage(std::optional<IncludedAIUsage> usage) {
    m_usage = std::move(usage);
    changed.emit();
}

void AccountStore::setError(std::optional<std::string> error) {
    m_error = std::move(error);
    changed.emit();
}

void AccountStore::clearSession() {
    m_sessionToken.reset();
    m_usage.reset();
    if (!m_options.preview) {
        if (m_options.setUserDefault) m_options.setUserDefault(signedOutKey, true);
        if (m_options.keychain) {
            const std::string service = Keychain::serviceName(keychainArea);
            for (const std::string_view account : {sessionAccount, contextAccount}) {
                try {
                    m_options.keychain->remove(service, account);
                } catch (const std::exception&) {
                    // The session is gone from memory either way, and the signed-out default
                    // keeps a left-over item from being restored at the next launch.
                }
            }
        }
    }
    changed.emit();
}

} // namespace tovrin
