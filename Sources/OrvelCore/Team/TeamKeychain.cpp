#include "OrvelCore/Team/TeamKeychain.hpp"

#include <map>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
using namespace Unicode;
namespace {

// The one usable item of a service: its account and secret, when the secret is UTF-8.
std::optional<std::pair<std::string, std::string>> onlyItem(Keychain& keychain, const std::string& service) {
    std::map<std::string, std::string> items;
    try {
        items = keychain.readAll(service);
    } catch (const KeychainError&) {
        return std::nullopt;
    }
    for (const auto& [account, secret] : items) {
        if (!isValidUTF8(secret)) continue;
        return std::pair{account, secret};
    }
    return std::nullopt;
}

void removeQuietly(Keychain& keychain, const std::string& service, const std::string& account) {
    try {
        keychain.remove(service, account);
    } catch (const KeychainError&) {
    }
}

} // namespace

std::optional<TeamKeychain::Keys> TeamKeychain::keys() const {
    const auto item = onlyItem(m_keychain, storageService());
    if (!item || item->first.empty()) return std::nullopt;
    return Keys{item->first, item->second};
}

void TeamKeychain::saveKeys(const Keys& keys) const {
    replaceAll(storageService(), keys.accessKey, keys.secretKey, "Tovrin team storage");
}

void TeamKeychain::deleteKeys() const {
    try {
        m_keychain.removeAll(storageService());
    } catch (const KeychainError&) {
    }
}

std::optional<std::string> TeamKeychain::session() const {
    const auto item = onlyItem(m_keychain, sessionService());
    if (!item) return std::nullopt;
    return item->second;
}

std::optional<std::string> TeamKeychain::sessionWorkspace() const {
    const auto item = onlyItem(m_keychain, sessionService());
    if (!item) return std::nullopt;
    return item->first;
}

std::string TeamKeychain::sessionAccount(const std::string& workspaceID, const std::string& service) {
    std::string origin;
    if (const auto url = Endpoints::parse(trimmedSpacesAndTabs(service))) {
        origin = url->scheme + "://" + url->host;
        if (url->port) origin += ":" + std::to_string(*url->port);
    }
    return workspaceID + "@" + origin;
}

std::optional<std::string> TeamKeychain::sessionFor(const std::string& workspaceID, const std::string& service) const {
    if (workspaceID.empty()) return std::nullopt;
    const auto item = onlyItem(m_keychain, sessionService());
    if (!item || item->first != sessionAccount(workspaceID, service)) return std::nullopt;
    return item->second;
}

void TeamKeychain::saveSession(const std::string& token, const std::string& account) const {
    replaceAll(sessionService(), account, token, "Tovrin team session");
}

void TeamKeychain::deleteSession() const {
    try {
        m_keychain.removeAll(sessionService());
    } catch (const KeychainError&) {
    }
}

void TeamKeychain::replaceAll(const std::string& service, const std::string& account, const std::string& secret,
                              const std::string& label) const {
    m_keychain.write(service, account, secret, label);
    std::map<std::string, std::string> items;
    try {
        items = m_keychain.readAll(service);
    } catch (const KeychainError&) {
        return;
    }
    for (const auto& [other, value] : items)
        if (other != account) removeQuietly(m_keychain, service, other);
}

} // namespace tovrin
