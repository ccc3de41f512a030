#pragma once

#include "OrvelCore/Platform/Keychain.hpp"

namespace tovrin {

// The keychain on the desktop's Secret Service (GNOME Keyring, KWallet), through libsecret.
// Items carry the attributes "service" and "account", so `secret-tool lookup service NAME
// account NAME` finds them too. Each call is a synchronous D-Bus round trip; all but
// `contains` may unlock the keyring, which can show the desktop's unlock prompt.
class SecretServiceKeychain final : public Keychain {
public:
    std::optional<std::string> read(std::string_view service, std::string_view account) override;
    void write(std::string_view service, std::string_view account, std::string_view secret,
               std::string_view label) override;
    void remove(std::string_view service, std::string_view account) override;
    std::map<std::string, std::string> readAll(std::string_view service) override;
    void removeAll(std::string_view service) override;
    bool contains(std::string_view service, std::string_view account) override;
};

} // namespace tovrin
