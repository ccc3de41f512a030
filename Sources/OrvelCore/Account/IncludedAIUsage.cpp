#include "OrvelCore/Account/IncludedAIUsage.hpp"

namespace tovrin {
namespace {

template <class T>
T required(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end()) throw DecodingError("missing \"" + std::string(key) + "\"");
    return json::decode<T>(*it, key);
}

Json requiredObject(const Json& object, std::string_view key) {
    Json value = required<Json>(object, key);
    if (!value.is_object()) throw DecodingError(json::describe(key, "an object"));
    return value;
}

} // namespace

IncludedAIUsage IncludedAIUsage::fromJson(const Json& object) {
    if (!object.is_object()) throw DecodingError("expected an object for the usage");
    IncludedAIUsage usage;
    usage.available = required<bool>(object, "available");
    json::read(object, "reason", usage.reason);
    const Json daily = requiredObject(object, "daily");
    usage.daily.used = required<std::int64_t>(daily, "used");
    usage.daily.limit = required<std::int64_t>(daily, "limit");
    usage.daily.resetAt = required<std::string>(daily, "resetAt");
    const Json monthly = requiredObject(object, "monthly");
    usage.monthly.usedNanoUSD = required<std::int64_t>(monthly, "usedNanoUSD");
    usage.monthly.limitNanoUSD = required<std::int64_t>(monthly, "limitNanoUSD");
    usage.monthly.resetAt = required<std::string>(monthly, "resetAt");
    return usage;
}

Json IncludedAIUsage::toJson() const {
    Json object = {
        {"available", available},
        {"daily", {{"used", daily.used}, {"limit", daily.limit}, {"resetAt", daily.resetAt}}},
        {"monthly",
         {{"usedNanoUSD", monthly.usedNanoUSD}, {"limitNanoUSD", monthly.limitNanoUSD}, {"resetAt", monthly.resetAt}}},
    };
    if (reason) object["reason"] = *reason;
    return object;
}

} // namespace tovrin
