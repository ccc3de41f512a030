#include "OrvelCore/Theme/DateTimeLabel.hpp"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {
namespace {

// The date in the locale's best pattern for `skeleton`; empty when ICU has none.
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

std::string formatted(Date date, const icu::Locale& locale, const char* skeleton) {
    const auto pattern = bestPattern(locale, skeleton);
    if (!pattern) return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(*pattern, locale, status);
    if (U_FAILURE(status)) return {};
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format.format(static_cast<UDate>(milliseconds), text);
    return Unicode::fromICU(text);
}

} // namespace

std::string dayLabel(Date date) {
    const icu::Locale locale(interfaceLocale().c_str());
    return Unicode::replacingAll(formatted(date, locale, "EEEdMMM"), ".", "");
}

std::string timeOfDayLabel(Date date) {
    const icu::Locale locale(interfaceLocale().c_str());
    return formatted(date, locale, "jmm");
}

std::string dateTimeLabel(Date date) { return dayLabel(date) + " \u00B7 " + timeOfDayLabel(date); }

} // namespace tovrin
