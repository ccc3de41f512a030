#pragma once

#include <unicode/uversion.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

namespace tovrin {

using Date = std::chrono::system_clock::time_point;

// "2026-01-31T09:05:00Z": whole seconds in UTC, the form every file of ours stores.
std::string iso8601String(Date date);

// The stored form read as whole seconds in UTC and the fraction after them, for any year
// from 0000 to 9999; none for any other text.
struct ISO8601Moment {
    std::chrono::sys_seconds seconds;
    std::chrono::nanoseconds fraction;
};
std::optional<ISO8601Moment> readISO8601(std::string_view text);

// Reads the stored form, also with fractional seconds or a numeric offset; none for any
// other text, and for a date the clock cannot hold (before 1677-09-21 or after 2262-04-11).
std::optional<Date> parseISO8601(std::string_view text);

// The date in `pattern` (Unicode date-field symbols, as in "yyyy-MM-dd HH.mm.ss"), in the
// en_US_POSIX locale and the current time zone.
std::string posixDateString(Date date, std::string_view pattern);
// The date as `formatter` writes it, in the current time zone (which it sets on `formatter`).
std::string formattedDate(Date date, icu::SimpleDateFormat& formatter);

// The date as seconds since 1970, the whole seconds and the fraction converted apart so that
// a date that is a whole number of milliseconds reads as written.
double secondsSince1970(Date date);

// The date as seconds since 1970 in the shortest decimal text that reads back to the same
// double, always with a fractional part ("1767225600.0", "1767225600.25"): the form of keys
// that name a moment.
std::string secondsSince1970Text(Date date);

// Seconds read from a file as the clock's ticks, rounded and held to what the clock can count
// (NaN is none): a plain conversion of 1e300 would be undefined.
Date::duration ticksWithin(double seconds);

// The same date to the second, which is all a stored date keeps.
Date wholeSeconds(Date date);

namespace json {
template <>
struct Decoder<Date> {
    static Date decode(const Json& value, std::string_view key) {
        if (value.is_string()) {
            const auto& text = value.get_ref<const std::string&>();
            if (auto date = parseISO8601(text)) return *date;
            if (readISO8601(text)) throw DecodingError(describe(key, "a date between 1677 and 2262"));
        }
        throw DecodingError(describe(key, "an ISO 8601 date"));
    }
};
} // namespace json

} // namespace tovrin
