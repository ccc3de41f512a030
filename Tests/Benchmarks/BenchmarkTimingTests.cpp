#include "BenchmarkTiming.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin {
namespace {

// A benchmark line says by how much its side was the slower or the quicker, never a negative
// time "over" the other side; rounds are compared with their own partner.
TEST(BenchmarkMargin, saysOverOrUnderByTheMedianOfTheRoundsDifferences) {
    struct Case {
        const char* name;
        std::vector<double> ours;
        std::vector<double> theirs;
        std::string expected;
    };
    const Case cases[] = {
        {"ours the slower", {5, 6, 7}, {2, 2, 2}, "4 ms over the list"},
        {"ours the quicker", {1.39, 1.4, 1.5}, {2, 2, 2.2}, "0.61 ms under the list"},
        {"even", {3, 3, 3}, {3, 3, 3}, "0 ms over the list"},
        // The medians alone (4 and 4) would say even; round by round ours was 2 ms slower twice.
        {"paired by round", {4, 6, 1}, {2, 4, 9}, "2 ms over the list"},
        {"no rounds", {}, {}, "0 ms over the list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bench::marginText(c.ours, c.theirs, "the list"), c.expected);
    }
}

} // namespace
} // namespace tovrin
