#include "Platform/Linux/SecretServiceKeychain.hpp"

#include <libsecret/secret.h>

#include <map>
#include <memory>
#include <string>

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

struct ListDeleter {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

struct ValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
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

void SecretServiceKeychain::write(std::string_view service, std::string_view account, std::string_view secret,
                                  std::string_view label) {
    const std::string serviceText(service);
    const std::string accountText(account);
    const std::string secretText(secret);
    const std::string labelText(label);
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(passwordSchema(), SECRET_COLLECTION_DEFAULT, labelText.c_str(),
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

std::map<std::string, std::string> SecretServiceKeychain::readAll(std::string_view service) {
    const std::string serviceText(service);
    GError* error = nullptr;
    std::unique_ptr<GList, ListDeleter> found(secret_password_search_sync(
        passwordSchema(), static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr, &error,
        "service", serviceText.c_str(), nullptr));
    if (error) fail("the keyring could not be searched", error);
    std::map<std::string, std::string> items;
    for (GList* each = found.get(); each; each = each->next) {
        auto* item = static_cast<SecretRetrievable*>(each->data);
        std::unique_ptr<GHashTable, HashTableDeleter> attributes(secret_retrievable_get_attributes(item));
        const auto* account = static_cast<const char*>(g_hash_table_lookup(attributes.get(), "account"));
        if (!account) continue;
        std::unique_ptr<SecretValue, ValueDeleter> value(
            secret_retrievable_retrieve_secret_sync(item, nullptr, &error));
        if (error) fail("the keyring could not be read", error);
        if (!value) continue; // an item with no secret
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        items[account] = std::string(bytes, length);
    }
    return items;
}

void SecretServiceKeychain::removeAll(std::string_view service) {
    const std::string serviceText(service);
    GError* error = nullptr;
    secret_password_clear_sync(passwordSchema(), nullptr, &error, "service", serviceText.c_str(), nullptr);
    if (error) fail("the keyring items could not be removed", error);
}

bool SecretServiceKeychain::contains(std::string_view service, std::string_view account) {
    const std::string serviceText(service);
    const std::string accountText(account);
    GError* error = nullptr;
    // No SECRET_SEARCH_UNLOCK and no secrets loaded: locked items match too, and nothing is
    // unlocked or prompted for.
    std::unique_ptr<GList, ListDeleter> found(secret_password_search_sync(passwordSchema(), SECRET_SEARCH_NONE, nullptr,
                                                                          &error, "service", serviceText.c_str(),
                                                                          "account", accountText.c_str(), nullptr));
    if (error) fail("the keyring could not be searched", error);
    return found != nullptr;
}

} // namespace tovrin
