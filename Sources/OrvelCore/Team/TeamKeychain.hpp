#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Platform/Keychain.hpp"

namespace tovrin {

// The two team secrets of this computer, kept in the keyring and never in settings.json: the
// own bucket's key pair and the hosted workspace's session token. One item of each service
// is used. Reads give nothing when the item is missing, unreadable or the keyring cannot be
// reached; saves throw KeychainError with the keyring's message.
class TeamKeychain {
public:
    struct Keys {
        std::string accessKey;
        std::string secretKey;
        bool operator==(const Keys&) const = default;
    };

    explicit TeamKeychain(Keychain& keychain)
        : m_keychain(keychain) {}

    std::optional<Keys> keys() const;
    // Stores the new pair before the old item goes, so a failed save keeps the old pair.
    void saveKeys(const Keys& keys) const;
    void deleteKeys() const;

    std::optional<std::string> session() const;
    // The account the session token was saved under: the workspace, bound to its service.
    std::optional<std::string> sessionWorkspace() const;
    void saveSession(const std::string& token, const std::string& account) const;
    // The account a session of `workspaceID` at `service` is saved under: the workspace and
    // the service's scheme, host and port, so that the token is only ever sent back to the
    // workspace and the service that issued it.
    static std::string sessionAccount(const std::string& workspaceID, const std::string& service);
    // The token saved for that workspace at that service; none for a token saved for another.
    std::optional<std::string> sessionFor(const std::string& workspaceID, const std::string& service) const;
    void deleteSession() const;

    static std::string storageService() { return Keychain::serviceName("team-storage"); }
    static std::string sessionService() { return Keychain::serviceName("team-session"); }

private:
    void replaceAll(const std::string& service, const std::string& account, const std::string& secret,
                    const std::string& label) const;

    Keychain& m_keychain;
};

} // namespace tovrin
