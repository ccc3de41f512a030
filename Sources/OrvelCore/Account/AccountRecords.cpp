#include "OrvelCore/Account/AccountRecords.hpp"

#include "OrvelCore/Account/StrictJson.hpp"

namespace tovrin {

using strictJson::required;
using strictJson::requiredObject;

std::string_view rawValue(AccountProvider provider) {
    switch (provider) {
    case AccountProvider::google: return "google";
    case AccountProvider::microsoft: return "microsoft";
    case AccountProvider::apple: return "apple";
    }
    return "google";
}

std::optional<AccountProvider> accountProvider(std::string_view raw) {
    for (const AccountProvider provider : allAccountProviders)
        if (rawValue(provider) == raw) return provider;
    return std::nullopt;
}

TovrinUser TovrinUser::fromJson(const Json& object) {
    strictJson::expectObject(object, "user");
    TovrinUser user;
    user.id = required<std::string>(object, "id");
    user.name = required<std::string>(object, "name");
    user.email = required<std::string>(object, "email");
    const auto raw = required<std::string>(object, "provider");
    const auto provider = accountProvider(raw);
    if (!provider) throw DecodingError("unknown provider \"" + raw + "\"");
    user.provider = *provider;
    return user;
}

Json TovrinUser::toJson() const {
    return {{"id", id}, {"name", name}, {"email", email}, {"provider", std::string(rawValue(provider))}};
}

bool AccountConfiguration::Providers::offers(AccountProvider provider) const {
    switch (provider) {
    case AccountProvider::google: return google;
    case AccountProvider::microsoft: return microsoft;
    case AccountProvider::apple: return apple;
    }
    return false;
}

AccountConfiguration AccountConfiguration::fromJson(const Json& object) {
    strictJson::expectObject(object, "configuration");
    AccountConfiguration configuration;
    configuration.enabled = required<bool>(object, "enabled");
    const Json& providers = requiredObject(object, "providers");
    configuration.providers.google = required<bool>(providers, "google");
    configuration.providers.microsoft = required<bool>(providers, "microsoft");
    const auto apple = providers.find("apple");
    if (apple != providers.end() && !apple->is_null()) configuration.providers.apple = json::decode<bool>(*apple, "apple");
    configuration.model = required<std::string>(object, "model");
    return configuration;
}

Json AccountConfiguration::toJson() const {
    return {{"enabled", enabled},
            {"providers", {{"google", providers.google}, {"microsoft", providers.microsoft}, {"apple", providers.apple}}},
            {"model", model}};
}

AccountSessionContext AccountSessionContext::fromJson(const Json& object) {
    strictJson::expectObject(object, "session context");
    AccountSessionContext context;
    context.user = TovrinUser::fromJson(requiredObject(object, "user"));
    context.tokenHash = required<std::string>(object, "tokenHash");
    context.expiresAt = required<std::int64_t>(object, "expiresAt");
    return context;
}

Json AccountSessionContext::toJson() const {
    return {{"user", user.toJson()}, {"tokenHash", tokenHash}, {"expiresAt", expiresAt}};
}

namespace AccountBodies {

ExchangeResponse ExchangeResponse::fromJson(const Json& object) {
    strictJson::expectObject(object, "exchange reply");
    ExchangeResponse reply;
    reply.token = required<std::string>(object, "token");
    reply.user = TovrinUser::fromJson(requiredObject(object, "user"));
    reply.usage = IncludedAIUsage::fromJson(requiredObject(object, "usage"));
    reply.sessionExpiresAt = required<std::int64_t>(object, "sessionExpiresAt");
    return reply;
}

AccountResponse AccountResponse::fromJson(const Json& object) {
    strictJson::expectObject(object, "account reply");
    AccountResponse reply;
    reply.user = TovrinUser::fromJson(requiredObject(object, "user"));
    reply.usage = IncludedAIUsage::fromJson(requiredObject(object, "usage"));
    reply.model = required<std::string>(object, "model");
    reply.sessionExpiresAt = required<std::int64_t>(object, "sessionExpiresAt");
    return reply;
}

LogoutResponse LogoutResponse::fromJson(const Json& object) {
    strictJson::expectObject(object, "logout reply");
    return {required<bool>(object, "ok")};
}

std::string exchange(std::string_view code, std::string_view codeVerifier) {
    return Json{{"code", std::string(code)}, {"codeVerifier", std::string(codeVerifier)}}.dump();
}

std::string emptyBody() {
    return Json::object().dump();
}

} // namespace AccountBodies
} // namespace tovrin
