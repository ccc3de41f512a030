#include <gtest/gtest.h>

#include <cstdlib>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "Support/EnvironmentMap.hpp"

namespace tovrin {
namespace {

using namespace std::chrono;

TEST(Dates, iso8601RoundTripsAtWholeSeconds) {
    const Date date = sys_days(year(2026) / 3 / 14) + hours(9) + minutes(5) + seconds(7) + milliseconds(250);
    EXPECT_EQ(iso8601String(date), "2026-03-14T09:05:07Z");
    EXPECT_EQ(parseISO8601("2026-03-14T09:05:07Z"), wholeSeconds(date));
    EXPECT_EQ(parseISO8601("2026-03-14T09:05:07.250Z"), date);
    EXPECT_EQ(parseISO8601("2026-03-14T10:05:07+01:00"), wholeSeconds(date));
    for (const char* bad :
         {"", "2026-03-14", "2026-02-30T00:00:00Z", "2026-03-14T09:05:07", "yesterday", "2026-03-14T09:05:07Zjunk"}) {
        EXPECT_EQ(parseISO8601(bad), std::nullopt) << bad;
    }
}

TEST(Dates, datesAtTheEdgesOfTheClockRoundTripAndFartherOnesAreRefused) {
    // A date is kept in nanoseconds since 1970, which reach from 1677-09-21T00:12:43.145224192Z
    // to 2262-04-11T23:47:16.854775807Z.
    for (const char* text : {"1677-09-21T00:12:44Z", "1678-01-01T00:00:00Z", "1970-01-01T00:00:00Z",
                             "2261-12-31T23:59:59Z", "2262-04-11T23:47:16Z"}) {
        SCOPED_TRACE(text);
        const auto date = parseISO8601(text);
        ASSERT_TRUE(date);
        EXPECT_EQ(iso8601String(*date), text);
    }
    EXPECT_EQ(iso8601String(Date::min()), "1677-09-21T00:12:43Z");
    EXPECT_EQ(iso8601String(Date::max()), "2262-04-11T23:47:16Z");
    EXPECT_EQ(parseISO8601("2262-04-11T23:47:16.854775807Z"), Date::max());
    EXPECT_EQ(parseISO8601("1677-09-21T00:12:43.145224192Z"), Date::min());

    for (const char* far : {"0001-01-01T00:00:00Z", "1000-01-01T00:00:00Z", "1677-01-01T00:00:00Z",
                            "1677-09-21T00:12:43.1Z", "2262-04-11T23:47:16.9Z", "2262-04-12T00:00:00Z",
                            "2262-12-31T23:59:59Z", "9999-12-31T23:59:59Z", "2262-04-11T23:47:16-23:59"}) {
        SCOPED_TRACE(far);
        EXPECT_EQ(parseISO8601(far), std::nullopt);
        try {
            json::decode<Date>(Json(far), "createdAt");
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_NE(std::string(error.what()).find("between 1677 and 2262"), std::string::npos) << error.what();
        }
    }
}

TEST(Dates, posixDateStringUsesTheLocalZone) {
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    ::setenv("TZ", "UTC", 1);
    const Date date = sys_days(year(2026) / 1 / 2) + hours(3) + minutes(4) + seconds(5);
    EXPECT_EQ(posixDateString(date, "yyyy-MM-dd HH.mm.ss"), "2026-01-02 03.04.05");
    if (previous) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
}

TEST(Endpoints, overridesAreHonouredOnlyForLoopbackHosts) {
    struct Case {
        const char* name;
        const char* override;
        const char* expected;
    };
    const Case cases[] = {
        {"loopback http", "http://127.0.0.1:8080/api", "http://127.0.0.1:8080/api"},
        {"localhost https", "https://localhost:9443", "https://localhost:9443"},
        {"ipv6 loopback", "http://[::1]:80/", "http://[::1]:80/"},
        {"remote host refused", "https://evil.example.com", "https://hub.example"},
        {"loopback-looking name refused", "http://127.0.0.1.evil.example/", "https://hub.example"},
        {"not a URL", "::::", "https://hub.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            Endpoints::resolve("MODELHUB", "https://hub.example", environmentOf({{"TOVRIN_MODELHUB_URL", c.override}})),
            c.expected);
    }
    EXPECT_EQ(Endpoints::resolve("MODELHUB", "https://hub.example", environmentOf({})), "https://hub.example");
}

TEST(Endpoints, plainHttpOnlyForLoopback) {
    EXPECT_TRUE(Endpoints::isPermitted("https://api.example.com/x"));
    EXPECT_TRUE(Endpoints::isPermitted("http://localhost:1234"));
    EXPECT_FALSE(Endpoints::isPermitted("http://api.example.com/x"));
    EXPECT_FALSE(Endpoints::isPermitted("ftp://localhost/"));
    EXPECT_FALSE(Endpoints::isPermitted("not a url"));
}

TEST(Text, trimsAndComparesUnicodeText) {
    EXPECT_EQ(trimmed(" \t\n héllo \u2003\n"), "héllo");
    EXPECT_EQ(trimmedSpacesAndTabs(" \tname\n \t"), "name\n");
    EXPECT_TRUE(canonicallyEqual("\xC3\xA9", "e\xCC\x81"));
    EXPECT_FALSE(canonicallyEqual("e", "\xC3\xA9"));
}

TEST(Localization, fillsPatternsInOrder) {
    EXPECT_EQ(localized("Voice note"), "Voice note");
    EXPECT_EQ(localizedFormat("%@ recording", {"Zoom"}), "Zoom recording");
    EXPECT_EQ(localizedFormat("Reviewing: %d passes, 100%%", {"3"}), "Reviewing: 3 passes, 100%");
}

} // namespace
} // namespace tovrin
