#pragma once

#include "OrvelCore/Platform/Keychain.hpp"

namespace tovrin {

// The keychain on the desktop's Secret Service (GNOME Keyring, KWallet), through libsecret.
// Items carry the attributes "service" and "account", so `secret-tool lookup service NAME
// account NAME` finds them too. Each call is a synchronous D-Bus round trip.
class SecretServiceKeychain final : public Keychain {
public:
    std::optional<std::string> read(std::string_view service, std::string_view account) override;
    void write(std::string_view service, std::string_view account, std::string_view secret) override;
    void remove(std::string_view service, std::string_view account) override;
};

} // namespace tovrin
