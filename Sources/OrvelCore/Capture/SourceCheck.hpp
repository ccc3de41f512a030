#pragma once

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// Whether the window or application being recorded still exists.
enum class SourceCheck { present, gone, unknown };

template <>
struct RawValues<SourceCheck> {
    static constexpr std::array cases{
        std::pair{SourceCheck::present, std::string_view("present")},
        std::pair{SourceCheck::gone, std::string_view("gone")},
        std::pair{SourceCheck::unknown, std::string_view("unknown")},
    };
};

} // namespace tovrin
