#include "OrvelCore/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {
namespace {

TEST(JsonWriter, writesTheExactBytesOfEachFormat) {
    const Json value = {{"b", {1, 2}}, {"a", "x/y"}, {"c", Json::object()}, {"d", Json::array()}};
    struct Case {
        const char* name;
        JsonFormat format;
        const char* expected;
    };
    const Case cases[] = {
        {"compact", JsonFormat::compact(), R"({"a":"x\/y","b":[1,2],"c":{},"d":[]})"},
        {"editable file", JsonFormat::editableFile(),
         "{\n  \"a\" : \"x/y\",\n  \"b\" : [\n    1,\n    2\n  ],\n  \"c\" : {},\n  \"d\" : []\n}\n"},
        {"record file", JsonFormat::recordFile(),
         "{\n  \"a\" : \"x\\/y\",\n  \"b\" : [\n    1,\n    2\n  ],\n  \"c\" : {},\n  \"d\" : []\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writeJson(value, c.format), c.expected);
    }
}

TEST(JsonWriter, keepsInsertionOrderUnlessAskedToSort) {
    OrderedJson value;
    value["method"] = "thread/start";
    value["id"] = 1;
    EXPECT_EQ(writeJson(value, JsonFormat::compact()), R"({"method":"thread\/start","id":1})");
    JsonFormat sorted = JsonFormat::compact();
    sorted.sortedKeys = true;
    EXPECT_EQ(writeJson(value, sorted), R"({"id":1,"method":"thread\/start"})");
}

TEST(JsonWriter, writesNumbersInTheirShortestExactForm) {
    struct Case {
        const char* name;
        Json value;
        const char* expected;
    };
    const Case cases[] = {
        {"whole double", 2.0, "2"},
        {"negative whole double", -3.0, "-3"},
        {"fraction", 0.1, "0.1"},
        {"seconds", 75.9, "75.9"},
        {"large integer", 9007199254740993LL, "9007199254740993"},
        {"unsigned", std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {"huge double", 1e300, "1e+300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writeJson(c.value, JsonFormat::compact()), c.expected);
    }
}

TEST(JsonWriter, escapesOnlyWhatJsonRequires) {
    const Json value = "quote\" back\\ tab\t nl\n bell\x07 é ✓ 日本";
    EXPECT_EQ(writeJson(value, JsonFormat::compact()), "\"quote\\\" back\\\\ tab\\t nl\\n bell\\u0007 é ✓ 日本\"");
}

// Plain runs are copied a word at a time: what needs escaping or replacing is found wherever
// it stands in a word, and in the bytes after the last whole word.
TEST(JsonWriter, escapesWhatStandsAnywhereInALongText) {
    struct Case {
        std::string raw;
        std::string written;
    };
    const Case cases[] = {
        {"\"", "\\\""}, {"\\", "\\\\"},     {"/", "\\/"},          {"\n", "\\n"},
        {"\x1f", "\\u001f"}, {"\x7f", "\x7f"}, {" ", " "},               {"!", "!"},
        {"\xC3\xA9", "\xC3\xA9"}, {"\xFF", "\xEF\xBF\xBD"}, {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        for (std::size_t length = 1; length <= 25; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string raw(length, 'q');
                raw.replace(at, 1, c.raw);
                const std::string expected =
                    "\"" + std::string(at, 'q') + c.written + std::string(length - at - 1, 'q') + "\"";
                ASSERT_EQ(writeJson(Json(raw), JsonFormat::compact()), expected) << "length " << length << " at " << at;
            }
        }
    }
}

TEST(JsonWriter, replacesInvalidUTF8) {
    const Json value = std::string("ok\xff\xc3(end");
    EXPECT_EQ(writeJson(value, JsonFormat::compact()), "\"ok\xEF\xBF\xBD\xEF\xBF\xBD(end\"");
}

TEST(JsonWriter, refusesNumbersJsonCannotHold) {
    EXPECT_THROW(writeJson(Json(std::nan("")), JsonFormat::compact()), JsonError);
    EXPECT_THROW(writeJson(Json(std::numeric_limits<double>::infinity()), JsonFormat::compact()), JsonError);
}

// A document that does not parse is refused in words, with the line and column, in the
// interface language: the parser's own complaint quotes the text and names its internals.
TEST(JsonDecoding, aSyntaxErrorIsToldInWordsWithItsLineAndColumn) {
    struct Case {
        const char* name;
        const char* text;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {"a missing comma", "{\n  \"a\": 1,\n  \"b\": 2\n  \"c\": 3}", "line 4, column 5: a '}' was expected",
         "línea 4, columna 5: se esperaba '}'"},
        {"an unclosed array", "[1, 2", "line 1, column 6: a ']' was expected", "línea 1, columna 6: se esperaba ']'"},
        {"a key without quotes", "{1: 2}", "line 1, column 2: a name in double quotes was expected",
         "línea 1, columna 2: se esperaba un nombre entre comillas dobles"},
        {"a missing value", "{\"a\": }", "line 1, column 7: a value was expected",
         "línea 1, columna 7: se esperaba un valor"},
        {"text after the document", "{\"a\": 1} x", "line 1, column 10: the document should end there",
         "línea 1, columna 10: el documento debería terminar ahí"},
        {"a misspelt word, never quoted", "{\"secret\": tru}", "line 1, column 15: this is not valid JSON",
         "línea 1, columna 15: esto no es JSON válido"},
    };
    const auto reason = [](const char* text) {
        try {
            (void)json::parse(text);
        } catch (const DecodingError& error) {
            return std::string(error.what());
        }
        return std::string("parsed");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reason(c.text), "not valid JSON: " + std::string(c.english));
        useInterfaceLanguage("es");
        EXPECT_EQ(reason(c.text), "no es JSON válido: " + std::string(c.spanish));
        useInterfaceLanguage("en");
    }
}

TEST(JsonDecoding, missingOrNullKeepsDefaultsAndWrongTypesFail) {
    const Json object = json::parse(R"({"flag": null, "count": 4.0, "name": 7, "ratio": 2})");
    bool flag = true;
    json::read(object, "flag", flag);
    EXPECT_TRUE(flag);
    int count = 0;
    json::read(object, "count", count);
    EXPECT_EQ(count, 4);
    double ratio = 0;
    json::read(object, "ratio", ratio);
    EXPECT_EQ(ratio, 2.0);
    std::string missing = "kept";
    json::read(object, "absent", missing);
    EXPECT_EQ(missing, "kept");
    std::string name;
    EXPECT_THROW(json::read(object, "name", name), DecodingError);
    int fraction = 0;
    EXPECT_THROW(json::read(json::parse(R"({"n": 1.5})"), "n", fraction), DecodingError);
    std::uint32_t negative = 0;
    EXPECT_THROW(json::read(json::parse(R"({"n": -1})"), "n", negative), DecodingError);
}

// A number becomes an integer only when it is one the integer can hold; anything else is a
// decoding error, never a cast of a value out of range.
TEST(JsonDecoding, integersHoldOnlyWholeNumbersInTheirRange) {
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Json value;
        std::optional<std::int64_t> wide; // as a 64-bit integer; none: refused
        std::optional<int> narrow;        // as an int
    };
    const Case cases[] = {
        {"NaN", std::nan(""), std::nullopt, std::nullopt},
        {"infinity", infinity, std::nullopt, std::nullopt},
        {"minus infinity", -infinity, std::nullopt, std::nullopt},
        {"1e300", 1e300, std::nullopt, std::nullopt},
        {"minus one", -1.0, -1, -1},
        {"2^63 written with a fraction", 9223372036854775808.0, std::nullopt, std::nullopt},
        {"2^63 as a whole number", json::parse("9223372036854775808"), std::nullopt, std::nullopt},
        {"-2^63", -9223372036854775808.0, std::numeric_limits<std::int64_t>::min(), std::nullopt},
        {"2^31 written with a fraction", 2147483648.0, 2147483648LL, std::nullopt},
        {"2^31 - 1", 2147483647.0, 2147483647LL, 2147483647},
        {"-2^31", -2147483648.0, -2147483648LL, std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wide) {
            EXPECT_EQ(json::decode<std::int64_t>(c.value), *c.wide);
        } else {
            EXPECT_THROW(json::decode<std::int64_t>(c.value), DecodingError);
        }
        if (c.narrow) {
            EXPECT_EQ(json::decode<int>(c.value), *c.narrow);
        } else {
            EXPECT_THROW(json::decode<int>(c.value), DecodingError);
        }
    }
}

TEST(JsonDecoding, parseErrorsAreDecodingErrors) {
    for (const char* text : {"{\"a\": ", "", "1e400", R"({"a": [-2e308]})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(json::parse(text), DecodingError);
    }
}

TEST(JsonDecoding, nestingDeeperThanTheBoundIsRefusedWhileParsing) {
    const auto nested = [](std::size_t depth, std::string inner = "") {
        return std::string(depth, '[') + inner + std::string(depth, ']');
    };
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::size_t> tooDeepAt;
    };
    const Case cases[] = {
        {"at the bound", nested(512), std::nullopt},
        {"one past it", nested(513), 512},
        {"objects count too", "{\"a\":" + nested(511, "{}") + "}", 5 + 511},
        {"brackets in a text do not count", "[\"" + std::string(600, '[') + "\"]", std::nullopt},
        {"an escaped quote keeps the text open", "[\"\\\"" + std::string(600, '{') + "\"]", std::nullopt},
        {"a closed run does not add up", "[" + nested(400) + "," + nested(400) + "]", std::nullopt},
        // What crashed a copy of the parsed reply: a 200 KB line of one server.
        {"a hundred thousand levels", nested(100000), 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json::tooDeepAt(c.text), c.tooDeepAt);
        EXPECT_EQ(json::parseOrDiscarded(c.text).is_discarded(), c.tooDeepAt.has_value());
        if (c.tooDeepAt) {
            EXPECT_THROW(json::parse(c.text), DecodingError);
        }
    }
    // Parsed at the bound, a value copies and prints as any other.
    const Json deepest = json::parse(nested(512));
    const Json copy = deepest;
    EXPECT_EQ(copy.dump(), nested(512));
}

// A few megabytes of "{}," would be gigabytes parsed: a document is refused by how many values
// it holds as well as by its size, before anything is parsed.
TEST(JsonDecoding, aDocumentOfMoreValuesThanTheLimitIsRefusedBeforeItIsParsed) {
    const auto empties = [](std::size_t count, const char* each) {
        std::string text = "[";
        for (std::size_t index = 0; index < count; ++index)
            text += (index ? "," : "") + std::string(each);
        return text + "]";
    };
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::size_t counted; // the scan's upper bound
        bool refused;
    };
    const Case cases[] = {
        {"a scalar", "1", 1, 1, false},
        {"an array of numbers, within", "[1,2,3]", 4, 4, false},
        {"an array of numbers, one over", "[1,2,3]", 3, 4, true},
        {"an object counts its members", R"({"a":1,"b":[2]})", 4, 4, false},
        {"empty objects count about twice", empties(3, "{}"), 7, 7, false},
        {"commas and brackets in texts do not count", R"(["[,{,]", "\",,"])", 3, 3, false},
        {"twenty thousand empty objects", empties(20000, "{}"), 1000, 40001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json::shapeOf(c.text).values, c.counted);
        const json::ParseLimits limits{.values = c.limit};
        EXPECT_EQ(json::parseOrDiscarded(c.text, limits).is_discarded(), c.refused);
        if (c.refused) {
            EXPECT_THROW(json::parse(c.text, limits), DecodingError);
        } else {
            EXPECT_NO_THROW(json::parse(c.text, limits));
        }
    }
    // Unless told otherwise, millions of values are refused: 60 MB of "{}," parse to gigabytes.
    const std::string wide = empties(json::maxValueCount, "{}");
    EXPECT_TRUE(json::parseOrDiscarded(wide).is_discarded());
    try {
        json::parse(wide);
        ADD_FAILURE() << "parsed";
    } catch (const DecodingError& error) {
        EXPECT_NE(std::string(error.what()).find("values"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace tovrin
