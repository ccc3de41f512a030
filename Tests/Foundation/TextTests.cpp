#include "OrvelCore/Foundation/Text.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(Text, asciiLowerCasingLeavesEveryOtherByteAlone) {
    EXPECT_EQ(asciiLowercased("HTTPS://Ex.COM/ÄÉ"), "https://ex.com/ÄÉ");
    EXPECT_EQ(asciiLowercased("caf\xC3 .M4A"), "caf\xC3 .m4a");
}

TEST(Text, formattedTextIsAsLongAsItNeeds) {
    EXPECT_EQ(formatted("%s → %.0f s%s", "5:09", 0.4, " (failed)"), "5:09 → 0 s (failed)");
    const std::string path(600, 'x');
    EXPECT_EQ(formatted("notes in %s\n", path.c_str()), "notes in " + path + "\n");
    EXPECT_EQ(formatted("%s", ""), "");
}

} // namespace
} // namespace tovrin
