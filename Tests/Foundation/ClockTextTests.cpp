#include "OrvelCore/Foundation/ClockText.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tovrin {
namespace {

TEST(ClockText, formatsEveryRange) {
    struct Case {
        const char* name;
        double seconds;
        const char* expected;
    };
    const Case cases[] = {
        {"zero", 0, "0:00"},
        {"rounds down", 59.9, "0:59"},
        {"minutes", 75.9, "1:15"},
        {"last second before the hour", 3599, "59:59"},
        {"the hour", 3600, "1:00:00"},
        {"hours", 3725, "1:02:05"},
        {"cap", 359999, "99:59:59"},
        {"beyond the cap", 1e9, "99:59:59"},
        {"negative", -5, "0:00"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {"infinite", std::numeric_limits<double>::infinity(), "0:00"},
        {"negative infinite", -std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clockText(c.seconds), c.expected);
    }
}

} // namespace
} // namespace tovrin
