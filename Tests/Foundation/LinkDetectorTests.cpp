#include "OrvelCore/Foundation/LinkDetector.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Links = std::vector<std::string>;

TEST(LinkDetector, findsLinksInProse) {
    struct Case {
        const char* name;
        const char* text;
        Links expected;
    };
    const Case cases[] = {
        {"one link", "Join at https://zoom.us/j/123 today", {"https://zoom.us/j/123"}},
        {"upper-case scheme", "HTTPS://Zoom.us/j/1", {"HTTPS://Zoom.us/j/1"}},
        {"a sentence's full stop", "See https://example.com/a.", {"https://example.com/a"}},
        {"several marks", "(see https://example.com/x?y=1)!", {"https://example.com/x?y=1"}},
        {"a closer that the link opened", "https://en.example.org/wiki/A_(b)", {"https://en.example.org/wiki/A_(b)"}},
        {"angle brackets", "<https://example.com/p>", {"https://example.com/p"}},
        {"a bare www host", "www.example.com/path, then", {"http://www.example.com/path"}},
        {"two links in order", "http://a.example b https://c.example",
         {"http://a.example", "https://c.example"}},
        {"repeats are kept", "https://a.example https://a.example", {"https://a.example", "https://a.example"}},
        {"inside a word", "xhttps://a.example and awww.example.com", {}},
        {"a scheme alone", "https:// and http://", {}},
        {"another scheme", "ftp://a.example mailto:a@b.example", {}},
        {"a query with commas and dollars", "https://a.example/q?x=1,2&y=$z", {"https://a.example/q?x=1,2&y=$z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinkDetector::links(c.text), c.expected);
    }
}

} // namespace
} // namespace tovrin
