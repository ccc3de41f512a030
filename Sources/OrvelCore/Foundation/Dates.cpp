#include "OrvelCore/Foundation/Dates.hpp"

#include <array>
#include <charconv>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Foundation/WholeNumber.hpp"

namespace tovrin {
namespace {

bool readDigits(std::string_view text, std::size_t& index, std::size_t count, int& value) {
    if (index + count > text.size()) return false;
    value = 0;
    for (std::size_t offset = 0; offset < count; ++offset) {
        const char character = text[index + offset];
        if (character < '0' || character > '9') return false;
        value = value * 10 + (character - '0');
    }
    index += count;
    return true;
}

bool expect(std::string_view text, std::size_t& index, char character) {
    if (index >= text.size() || text[index] != character) return false;
    ++index;
    return true;
}

} // namespace

Date::duration ticksWithin(double seconds) {
    constexpr double perSecond = static_cast<double>(Date::period::den) / static_cast<double>(Date::period::num);
    return Date::duration(roundedWithin<Date::rep>(seconds * perSecond));
}

std::string iso8601String(Date date) {
    // Whole seconds are taken as a count of their own: turning them back into a `Date` would
    // overflow within a second of the clock's first moment.
    using namespace std::chrono;
    const sys_seconds whole = floor<seconds>(date);
    const sys_days day = floor<days>(whole);
    const year_month_day calendarDay(day);
    const hh_mm_ss<seconds> time(whole - day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(calendarDay.year()),
                  static_cast<unsigned>(calendarDay.month()), static_cast<unsigned>(calendarDay.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

std::optional<ISO8601Moment> readISO8601(std::string_view text) {
    std::size_t index = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, index, 4, year) || !expect(text, index, '-') || !readDigits(text, index, 2, month) ||
        !expect(text, index, '-') || !readDigits(text, index, 2, day) || !expect(text, index, 'T') ||
        !readDigits(text, index, 2, hour) || !expect(text, index, ':') || !readDigits(text, index, 2, minute) ||
        !expect(text, index, ':') || !readDigits(text, index, 2, second)) {
        return std::nullopt;
    }
    std::chrono::nanoseconds fraction{0};
    if (index < text.size() && text[index] == '.') {
        ++index;
        long long scale = 100'000'000;
        const std::size_t start = index;
        while (index < text.size() && text[index] >= '0' && text[index] <= '9') {
            fraction += std::chrono::nanoseconds((text[index] - '0') * scale);
            scale /= 10;
            ++index;
        }
        if (index == start) return std::nullopt;
    }
    int offsetMinutes = 0;
    if (index < text.size() && text[index] == 'Z') {
        ++index;
    } else if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
        const int sign = text[index] == '-' ? -1 : 1;
        ++index;
        int offsetHours = 0, offsetRest = 0;
        if (!readDigits(text, index, 2, offsetHours)) return std::nullopt;
        expect(text, index, ':');
        if (!readDigits(text, index, 2, offsetRest)) return std::nullopt;
        offsetMinutes = sign * (offsetHours * 60 + offsetRest);
    } else {
        return std::nullopt;
    }
    if (index != text.size()) return std::nullopt;

    using namespace std::chrono;
    const year_month_day calendarDay{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day))};
    if (!calendarDay.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const sys_seconds moment =
        sys_days(calendarDay) + hours(hour) + minutes(minute) + seconds(second) - minutes(offsetMinutes);
    return ISO8601Moment{moment, fraction};
}

std::optional<Date> parseISO8601(std::string_view text) {
    const auto moment = readISO8601(text);
    if (!moment) return std::nullopt;
    // Seconds and the fraction are added in nanoseconds only when the sum fits.
    constexpr std::int64_t perSecond = 1'000'000'000;
    std::int64_t nanoseconds = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(moment->seconds.time_since_epoch().count()), perSecond,
                               &nanoseconds) ||
        __builtin_add_overflow(nanoseconds, static_cast<std::int64_t>(moment->fraction.count()), &nanoseconds)) {
        // The product overflows for the clock's first second although adding the fraction
        // would bring it back: that one second is read with a fraction counted from its end.
        if (moment->seconds.time_since_epoch().count() != Date::min().time_since_epoch().count() / perSecond - 1)
            return std::nullopt;
        const std::int64_t last = (moment->seconds.time_since_epoch().count() + 1) * perSecond;
        if (__builtin_add_overflow(last, moment->fraction.count() - perSecond, &nanoseconds)) return std::nullopt;
    }
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::nanoseconds(nanoseconds)));
}

std::string posixDateString(Date date, std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(Unicode::toICU(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return {};
    return formattedDate(date, formatter);
}

std::string formattedDate(Date date, icu::SimpleDateFormat& formatter) {
    formatter.adoptTimeZone(icu::TimeZone::detectHostTimeZone());
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString formatted;
    formatter.format(static_cast<UDate>(milliseconds), formatted);
    return Unicode::fromICU(formatted);
}

double secondsSince1970(Date date) {
    const auto whole = std::chrono::floor<std::chrono::seconds>(date.time_since_epoch());
    const auto fraction = std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch() - whole);
    return static_cast<double>(whole.count()) + static_cast<double>(fraction.count()) / 1e9;
}

std::string secondsSince1970Text(Date date) {
    const double seconds = secondsSince1970(date);
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
    std::string text(buffer.data(), result.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

Date wholeSeconds(Date date) {
    // Within the clock's first second there is no whole second before the date: the next one is taken.
    const auto whole = std::chrono::floor<std::chrono::seconds>(date);
    if (whole < std::chrono::ceil<std::chrono::seconds>(Date::min()))
        return std::chrono::ceil<std::chrono::seconds>(date);
    return whole;
}

} // namespace tovrin
