#include "OrvelCore/Theme/DateTimeLabel.hpp"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {
namespace {

// The locale's best pattern for `skeleton`, worked out once per locale and skeleton (a
// pattern generator is slow to make, and lists format hundreds of dates at a time).
std::optional<icu::UnicodeString> bestPattern(const icu::Locale& locale, const char* skeleton) {
    thread_local std::map<std::pair<std::string, std::string>, icu::UnicodeString> patterns;
    const auto key = std::pair{std::string(locale.getName()), std::string(skeleton)};
    if (const auto found = patterns.find(key); found != patterns.end()) return found->second;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return std::nullopt;
    patterns.emplace(key, pattern);
    return pattern;
}

// The formatter of the locale's best pattern for `skeleton`, made once per thread, locale and
// time zone: making one costs more than formatting dozens of dates (a list's day headers, the
// times of its rows at each paint), and one formatter may not format on two threads at once.
// A formatter keeps the zone it was made in, so a change of the default zone gets its own.
// None when ICU has no pattern or no formatter for it.
const icu::SimpleDateFormat* formatter(const std::string& localeName, const char* skeleton) {
    thread_local std::map<std::tuple<std::string, std::string, std::string>, std::unique_ptr<icu::SimpleDateFormat>>
        formats;
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString zoneID;
    zone->getID(zoneID);
    auto key = std::tuple{localeName, std::string(skeleton), Unicode::fromICU(zoneID)};
    if (const auto found = formats.find(key); found != formats.end()) return found->second.get();
    const icu::Locale locale(localeName.c_str());
    const auto pattern = bestPattern(locale, skeleton);
    if (!pattern) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::SimpleDateFormat>(*pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    return formats.emplace(std::move(key), std::move(made)).first->second.get();
}

std::string formatted(Date date, const char* skeleton) {
    const icu::SimpleDateFormat* format = formatter(interfaceLocale(), skeleton);
    if (!format) return {};
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(milliseconds), text);
    return Unicode::fromICU(text);
}

} // namespace

std::string dayLabel(Date date) {
    return Unicode::replacingAll(formatted(date, "EEEdMMM"), ".", "");
}

std::string timeOfDayLabel(Date date) {
    return formatted(date, "jmm");
}

std::string dateTimeLabel(Date date) { return dayLabel(date) + " \u00B7 " + timeOfDayLabel(date); }

} // namespace tovrin
