#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovrin {

// Generic passwords by service and account, kept by the desktop's secret store. A secret
// never goes to a file, a log line or standard output. Calls block briefly; make them off
// the main thread where a user waits on them. Implementations are safe from any thread.
class Keychain {
public:
    virtual ~Keychain() = default;

    // Every call throws KeychainError when the store cannot be reached.

    // None when no item exists.
    virtual std::optional<std::string> read(std::string_view service, std::string_view account) = 0;
    // Adds or replaces the item. `label` is the name keyring managers show for it ("Tovrin
    // account", "Tovrin team storage").
    virtual void write(std::string_view service, std::string_view account, std::string_view secret,
                       std::string_view label) = 0;
    // Removing an item that does not exist is not an error.
    virtual void remove(std::string_view service, std::string_view account) = 0;

    // Every item of `service`, by account, whatever the accounts are called.
    virtual std::map<std::string, std::string> readAll(std::string_view service) = 0;
    // Removes every item of `service`.
    virtual void removeAll(std::string_view service) = 0;
    // Whether the item exists, asked without unlocking the keyring and without any prompt, so
    // it may be asked at start-up; the secret itself is not read.
    virtual bool contains(std::string_view service, std::string_view account) = 0;

    // "com.kelvane.tovrin." + area ("account-session", "team-storage", "linear", ...).
    static std::string serviceName(std::string_view area) { return "com.kelvane.tovrin." + std::string(area); }
};

class KeychainError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tovrin
