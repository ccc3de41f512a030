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

std::string iso8601String(Date date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(wholeSeconds(date));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer;
}

std::optional<Date> parseISO8601(std::string_view text) {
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
    const auto midnight = sys_days(calendarDay);
    const auto moment = midnight + hours(hour) + minutes(minute) + seconds(second) - minutes(offsetMinutes);
    return time_point_cast<system_clock::duration>(moment + fraction);
}

std::string posixDateString(Date date, std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(Unicode::toICU(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return {};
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
    return std::chrono::floor<std::chrono::seconds>(date);
}

} // namespace tovrin
