#pragma once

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

} // namespace tovrin
