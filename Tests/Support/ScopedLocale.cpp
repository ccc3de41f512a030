#include "Support/ScopedLocale.hpp"

namespace tovrin {

ScopedLocale::ScopedLocale(const char* locale, const char* zone)
    : m_locale(icu::Locale::getDefault())
    , m_zone(icu::TimeZone::createDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
}

ScopedLocale::~ScopedLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(m_locale, status);
    icu::TimeZone::setDefault(*m_zone);
}

} // namespace tovrin
