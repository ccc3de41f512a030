#include "OrvelCore/Dictation/Spacing.hpp"

#include <gtest/gtest.h>

#include "Support/FakeAccessibility.hpp"

namespace tovrin {
namespace {

TEST(Spacing, addsTheSpacesTheTextBeforeTheCursorCallsFor) {
    struct Case {
        const char* name;
        BeforeCursor before;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"a word after a letter", BeforeCursor::character("o"), "word", " word "},
        {"after an opening parenthesis", BeforeCursor::character("("), "word", "word "},
        {"a comma after a letter", BeforeCursor::character("o"), ", then", ", then "},
        {"before a space", BeforeCursor::character(" "), "word", "word "},
        {"before a line break", BeforeCursor::character("\n"), "word", "word "},
        {"ending in an ideographic full stop", BeforeCursor::character("o"), "日本語。", "日本語。"},
        {"ending in a kanji", BeforeCursor::start(), "日本", "日本"},
        {"a Latin word after a kanji", BeforeCursor::character("語"), "word", "word "},
        {"Thai after Thai", BeforeCursor::character("ก"), "สวัสดี", "สวัสดี"},
        {"at the start", BeforeCursor::start(), "word", "word "},
        {"unread", BeforeCursor::unread(), "word", "word "},
        {"after an emoji", BeforeCursor::character("😀"), "word", " word "},
        {"already ends with a space", BeforeCursor::character("o"), "word ", " word "},
        {"already ends with a line break", BeforeCursor::character("o"), "word\n", " word\n"},
        {"after a digit", BeforeCursor::character("7"), "items", " items "},
        {"after an at sign", BeforeCursor::character("@"), "home", "home "},
        {"starting with a space", BeforeCursor::character("o"), " word", " word "},
        {"empty text", BeforeCursor::character("o"), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(applySpacing(c.text, c.before), c.expected);
    }
}

TEST(Spacing, describesTheCharacterBeforeTheCursorForTheLog) {
    struct Case {
        BeforeCursor before;
        const char* expected;
    };
    const Case cases[] = {
        {BeforeCursor::unread(), "unknown"},           {BeforeCursor::start(), "start"},
        {BeforeCursor::character("\n"), "newline"},    {BeforeCursor::character("\u2029"), "newline"},
        {BeforeCursor::character(" "), "space"},       {BeforeCursor::character("\t"), "space"},
        {BeforeCursor::character("é"), "letter"},      {BeforeCursor::character("٣"), "letter"},
        {BeforeCursor::character("."), "punctuation"}, {BeforeCursor::character("😀"), "punctuation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.before.description(), c.expected);
    }
}

TEST(Spacing, knowsTheScriptsWrittenWithoutSpaces) {
    for (const char* character : {"ก", "。", "あ", "カ", "㐀", "中", "！", "𠀀"}) {
        SCOPED_TRACE(character);
        EXPECT_TRUE(isSpacelessScript(character));
    }
    for (const char* character : {"a", "é", "한", "😀", ""}) {
        SCOPED_TRACE(character);
        EXPECT_FALSE(isSpacelessScript(character));
    }
}

TEST(Spacing, readsTheCharacterBeforeTheCursor) {
    struct Case {
        const char* name;
        std::optional<long> caret;
        std::optional<std::string> value;
        bool answersRanges;
        BeforeCursor expected;
    };
    const Case cases[] = {
        {"no caret", std::nullopt, "abc", true, BeforeCursor::unread()},
        {"negative caret", -1, "abc", true, BeforeCursor::unread()},
        {"empty field", 0, "", true, BeforeCursor::start()},
        {"caret at 0 with text after it", 0, "abc", true, BeforeCursor::unread()},
        {"after a letter", 2, "abc", true, BeforeCursor::character("b")},
        {"a flag read whole", 3, "a🇫🇷", true, BeforeCursor::character("🇫🇷")},
        {"after an emoji", 2, "a😀b", true, BeforeCursor::character("😀")},
        {"from the whole value when ranges are not answered", 2, "abc", false, BeforeCursor::unread()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAccessibleElement element("field");
        element.caret = c.caret;
        element.value = c.value;
        element.answersRanges = c.answersRanges;
        EXPECT_EQ(characterBeforeCursor(element, std::chrono::milliseconds(250)), c.expected);
    }
}

} // namespace
} // namespace tovrin
