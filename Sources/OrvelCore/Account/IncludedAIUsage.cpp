#include "OrvelCore/Account/IncludedAIUsage.hpp"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "OrvelCore/Account/StrictJson.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

using strictJson::required;
using strictJson::requiredObject;

namespace {

// A medium date and a short time in `locale` and the local time zone ("Nov 5, 2026, 1:00 AM",
// "5 nov 2026, 1:00").
std::optional<std::string> localDateTime(Date date, const std::string& locale) {
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale(locale.c_str())));
    if (!format) return std::nullopt;
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(milliseconds), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

} // namespace

IncludedAIUsage IncludedAIUsage::fromJson(const Json& object) {
    if (!object.is_object()) throw DecodingError("expected an object for the usage");
    IncludedAIUsage usage;
    usage.available = required<bool>(object, "available");
    json::read(object, "reason", usage.reason);
    const Json& daily = requiredObject(object, "daily");
    usage.daily.used = required<std::int64_t>(daily, "used");
    usage.daily.limit = required<std::int64_t>(daily, "limit");
    usage.daily.resetAt = required<std::string>(daily, "resetAt");
    const Json& monthly = requiredObject(object, "monthly");
    usage.monthly.usedNanoUSD = required<std::int64_t>(monthly, "usedNanoUSD");
    usage.monthly.limitNanoUSD = required<std::int64_t>(monthly, "limitNanoUSD");
    usage.monthly.resetAt = required<std::string>(monthly, "resetAt");
    return usage;
}

std::string IncludedAIUsage::limitMessage(const std::string& locale) const {
    if (reason == "ai_unavailable") return localized("Tovrin AI is temporarily unavailable.");
    const bool monthlyReset = reason == "monthly_limit" || reason == "global_limit";
    const auto instant = parseISO8601(monthlyReset ? monthly.resetAt : daily.resetAt);
    const auto shown = instant ? localDateTime(*instant, locale) : std::nullopt;
    if (!shown) return localized("Your allowance will renew automatically. Recording and transcription still work.");
    return localizedFormat("Available again %@. Recording and transcription still work.", {*shown});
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
