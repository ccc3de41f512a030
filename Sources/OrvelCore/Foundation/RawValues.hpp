#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tovrin {

// The stored text of each case of an enumeration, for enumerations whose cases are written
// to files, settings or the command line. An enumeration opts in with a specialisation:
//
//   template <> struct RawValues<InjectMode> {
//       static constexpr std::array cases{std::pair{InjectMode::paste, std::string_view("paste")}, ...};
//   };
//
// The order of `cases` is the order of all cases.
template <class Enum>
struct RawValues;

template <class Enum>
constexpr std::string_view rawValue(Enum value) {
    for (const auto& [candidate, text] : RawValues<Enum>::cases) {
        if (candidate == value) return text;
    }
    return {};
}

template <class Enum>
constexpr std::optional<Enum> fromRawValue(std::string_view text) {
    for (const auto& [candidate, candidateText] : RawValues<Enum>::cases) {
        if (candidateText == text) return candidate;
    }
    return std::nullopt;
}

template <class Enum>
constexpr auto allCases() {
    std::array<Enum, RawValues<Enum>::cases.size()> values{};
    for (std::size_t index = 0; index < values.size(); ++index)
        values[index] = RawValues<Enum>::cases[index].first;
    return values;
}

// The raw values of every case joined with `separator`, in case order.
template <class Enum>
std::string joinedRawValues(std::string_view separator = ", ") {
    std::string text;
    for (const auto& [value, raw] : RawValues<Enum>::cases) {
        if (!text.empty()) text += separator;
        text += raw;
    }
    return text;
}

} // namespace tovrin
