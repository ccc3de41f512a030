#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// How long dictations stay in the history.
enum class HistoryRetention { off, day, week, month, forever };

template <>
struct RawValues<HistoryRetention> {
    static constexpr std::array cases{
        std::pair{HistoryRetention::off, std::string_view("off")},
        std::pair{HistoryRetention::day, std::string_view("day")},
        std::pair{HistoryRetention::week, std::string_view("week")},
        std::pair{HistoryRetention::month, std::string_view("month")},
        std::pair{HistoryRetention::forever, std::string_view("forever")},
    };
};

// How old an entry may be to stay: 0 s, 24 hours, 7 days, 30 days; none for `forever`.
std::optional<std::chrono::seconds> window(HistoryRetention retention);

// "Don't keep", "24 hours", "7 days", "30 days", "Forever" (localised).
std::string label(HistoryRetention retention);

} // namespace tovrin
