#include "OrvelCore/Theme/DateTimeLabel.hpp"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <memory>

#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {
namespace {

// The date in the locale's best pattern for `skeleton`; empty when ICU has none.
std::string formatted(Date date, const icu::Locale& locale, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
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
