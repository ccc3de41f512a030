#include "Platform/Linux/SecretServiceKeychain.hpp"

#include <libsecret/secret.h>

#include <memory>

namespace tovrin {
namespace {

const SecretSchema* passwordSchema() {
    static const SecretSchema schema = {
        "com.kelvane.tovrin.GenericPassword",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

[[noreturn]] void fail(const std::string& what, GError* error) {
    std::unique_ptr<GError, ErrorDeleter> owned(error);
    throw KeychainError(what + (owned ? std::string(": ") + owned->message : std::string()));
}

} // namespace

std::optional<std::string> SecretServiceKeychain::read(std::string_view service, std::string_view account) {
    const std::string serviceText(service);
    const std::string accountText(account);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(passwordSchema(), nullptr, &error, "service", serviceText.c_str(),
                                                "account", accountText.c_str(), nullptr);
    if (error) fail("the keyring could not be read", error);
    if (!secret) return std::nullopt;
    std::string value(secret);
    secret_password_free(secret);
    return value;
}

void SecretServiceKeychain::write(std::string_view service, std::string_view account, std::string_view secret) {
    const std::string serviceText(service);
    const std::string accountText(account);
    const std::string secretText(secret);
    const std::string label = "Tovrin: " + serviceText + " (" + accountText + ")";
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(passwordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secretText.c_str(), nullptr, &error, "service",
                                                       serviceText.c_str(), "account", accountText.c_str(), nullptr);
    if (error || !stored) fail("the keyring refused the item", error);
}

void SecretServiceKeychain::remove(std::string_view service, std::string_view account) {
    const std::string serviceText(service);
    const std::string accountText(account);
    GError* error = nullptr;
    secret_password_clear_sync(passwordSchema(), nullptr, &error, "service", serviceText.c_str(), "account",
                               accountText.c_str(), nullptr);
    if (error) fail("the keyring item could not be removed", error);
}

} // namespace tovrin
