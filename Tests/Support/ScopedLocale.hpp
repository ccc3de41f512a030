#pragma once

#include <memory>

#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace tovrin {

// Sets ICU's default locale and time zone for one test, so formatted dates read the same on
// every machine, and puts the former ones back when it goes.
class ScopedLocale {
public:
    ScopedLocale(const char* locale, const char* zone);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    icu::Locale m_locale;
    std::unique_ptr<icu::TimeZone> m_zone;
};

} // namespace tovrin
