#include "OrvelCore/Meetings/CalendarCredentials.hpp"

#include <openssl/evp.h>

#include <vector>

#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Platform/Keychain.hpp"

namespace tovrin {
namespace {

std::string base64(std::string_view bytes) {
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
}

std::optional<std::string> fromBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> out(3 * (text.size() / 4) + 1);
    const int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    std::size_t size = static_cast<std::size_t>(length);
    // The decoder counts the padding as bytes.
    if (!text.empty() && text.back() == '=') --size;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
    return std::string(reinterpret_cast<const char*>(out.data()), size);
}

std::optional<std::string> text(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::string itemFor(const CalendarAuthState& state, const std::optional<std::string>& label) {
    Json item = Json::object();
    item["auth"] = base64(state.toJson().dump());
    if (label) item["label"] = *label;
    return item.dump();
}

} // namespace

Json CalendarAuthState::toJson() const {
    Json object{{"clientID", clientID},
                {"tokenEndpoint", tokenEndpoint},
                {"accessToken", accessToken},
                {"refreshToken", refreshToken},
                {"scope", scope}};
    if (expiresAt) object["expiresAt"] = *expiresAt;
    return object;
}

std::optional<CalendarAuthState> CalendarAuthState::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    CalendarAuthState state;
    const auto clientID = text(json, "clientID");
    const auto endpoint = text(json, "tokenEndpoint");
    const auto access = text(json, "accessToken");
    const auto refresh = text(json, "refreshToken");
    if (!clientID || !endpoint || !access || !refresh) return std::nullopt;
    state.clientID = *clientID;
    state.tokenEndpoint = *endpoint;
    state.accessToken = *access;
    state.refreshToken = *refresh;
    state.scope = text(json, "scope").value_or("");
    if (const auto expires = json.find("expiresAt"); expires != json.end()) {
        if (!expires->is_number()) return std::nullopt;
        state.expiresAt = expires->get<double>();
    }
    return state;
}

std::optional<StoredCalendarAccount> CalendarCredentialStore::load(Keychain& keychain, CalendarProvider provider) {
    std::optional<std::string> data;
    try {
        data = keychain.read(service, CalendarProviders::rawValue(provider));
    } catch (const KeychainError&) {
        return std::nullopt;
    }
    if (!data) return std::nullopt;
    const Json item = json::parseOrDiscarded(*data);
    // An item may hold the bare state, without the wrapping object.
    std::optional<std::string> archive;
    std::optional<std::string> label;
    if (item.is_object() && text(item, "auth")) {
        archive = fromBase64(*text(item, "auth"));
        label = text(item, "label");
    } else {
        archive = *data;
    }
    if (!archive) return std::nullopt;
    const auto state = CalendarAuthState::fromJson(json::parseOrDiscarded(*archive));
    if (!state) return std::nullopt;
    return StoredCalendarAccount{*state, label};
}

void CalendarCredentialStore::save(Keychain& keychain, const CalendarAuthState& state, CalendarProvider provider,
                                   const std::optional<std::string>& label) {
    const std::string item = itemFor(state, label);
    try {
        if (keychain.read(service, CalendarProviders::rawValue(provider)) == item) return;
        keychain.write(service, CalendarProviders::rawValue(provider), item,
                       "Tovrin \u00b7 " + std::string(CalendarProviders::name(provider)));
    } catch (const KeychainError&) {
        throw CalendarConnectionError(CalendarConnectionError::Case::keychain);
    }
}

void CalendarCredentialStore::remove(Keychain& keychain, CalendarProvider provider) {
    try {
        keychain.remove(service, CalendarProviders::rawValue(provider));
    } catch (const KeychainError&) {
        throw CalendarConnectionError(CalendarConnectionError::Case::keychain);
    }
}

CalendarCredentialAccess CalendarCredentialStore::access(Keychain& keychain) {
    return {
        [&keychain](CalendarProvider provider) { return load(keychain, provider); },
        [&keychain](const CalendarAuthState& state, CalendarProvider provider,
                    const std::optional<std::string>& label) { save(keychain, state, provider, label); },
        [&keychain](CalendarProvider provider) { remove(keychain, provider); },
    };
}

CalendarCredentialAccess CalendarMemoryCredentials::access() {
    return {
        [this](CalendarProvider provider) -> std::optional<StoredCalendarAccount> {
            const auto found = states.find(provider);
            if (found == states.end()) return std::nullopt;
            return found->second;
        },
        [this](const CalendarAuthState& state, CalendarProvider provider, const std::optional<std::string>& label) {
            states[provider] = {state, label};
        },
        [this](CalendarProvider provider) { states.erase(provider); },
    };
}

} // namespace tovrin
