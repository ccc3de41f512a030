#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

// The account's included-AI allowance, as the hosted service sends it with an account reply
// and at the end of a hosted-AI reply. Decoding is strict: every key is required except
// `reason`, whose absence or null means none.
struct IncludedAIUsage {
    struct Daily {
        std::int64_t used = 0;  // requests made today
        std::int64_t limit = 0; // requests allowed per day
        std::string resetAt;    // ISO 8601 instant when the daily count starts again
        bool operator==(const Daily&) const = default;
    };
    struct Monthly {
        std::int64_t usedNanoUSD = 0;  // billionths of a US dollar spent this month
        std::int64_t limitNanoUSD = 0; // the monthly allowance
        std::string resetAt;
        bool operator==(const Monthly&) const = default;
    };

    bool available = false;
    std::optional<std::string> reason; // "ai_unavailable", "daily_limit", "monthly_limit", ...
    Daily daily;
    Monthly monthly;

    // Throws DecodingError naming the key that is missing or of the wrong type.
    // Why the allowance cannot be used now, with the time it comes back (the monthly reset
    // for the monthly and global limits, else the daily one) in the local time zone, written
    // as the interface `locale` ("en_US", "es_ES") writes dates.
    std::string limitMessage(const std::string& locale) const;

    static IncludedAIUsage fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const IncludedAIUsage&) const = default;
};

} // namespace tovrin
