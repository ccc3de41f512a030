#include "OrvelCore/Transcription/UserDictionary.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Replacement = UserDictionary::Replacement;

TEST(UserDictionaryParse, readsWordsAndHeardFormsInFileOrder) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> terms;
        std::vector<Replacement> replacements;
    };
    const Case cases[] = {
        {"empty file", "", {}, {}},
        {"comments and blank lines only", "# a\n\n   \n# b\n", {}, {}},
        {"byte-order mark", "\xEF\xBB\xBFKubernetes\n", {"Kubernetes"}, {}},
        {"two spaces",
         "JavaScript  java script, javascript\n",
         {"JavaScript"},
         {{{"java script", "javascript"}, "JavaScript"}}},
        {"tab followed by spaces", "Tovrin\t   tov rin\n", {"Tovrin"}, {{{"tov rin"}, "Tovrin"}}},
        {"three spaces", "Tovrin   tov rin\n", {"Tovrin"}, {{{"tov rin"}, "Tovrin"}}},
        {"a word of several words",
         "New York Times  new york\n",
         {"New York Times"},
         {{{"new york"}, "New York Times"}}},
        {"forms trimmed, empty pieces dropped", "Zoë  ,  zoe ,, zo ee  ,\n", {"Zoë"}, {{{"zoe", "zo ee"}, "Zoë"}}},
        {"only commas in replaces", "Word2  , ,\n", {"Word2"}, {}},
        {"header row in capitals with a tab", "WORD\tREPLACES\nGit\n", {"Git"}, {}},
        {"a row holding only Word", "Word\n", {"Word"}, {}},
        {"hash inside a row", "C#  c sharp\n", {"C#"}, {{{"c sharp"}, "C#"}}},
        {"duplicates kept", "a\na\n", {"a", "a"}, {}},
        {"other line breaks",
         "a\r\nb\rc\u2028d\u0085e\x0b"
         "f\x0cg",
         {"a", "b", "c", "d", "e", "f", "g"},
         {}},
        {"leading and trailing unicode spaces", "\u00A0\u2003word\t\n", {"word"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UserDictionary dictionary = UserDictionary::parse(c.text);
        EXPECT_EQ(dictionary.terms, c.terms);
        EXPECT_EQ(dictionary.replacements, c.replacements);
        EXPECT_TRUE(dictionary.examples.empty());
    }
}

TEST(UserDictionaryParse, aCommaInTheWordColumnStopsWithItsLineNumber) {
    struct Case {
        const char* name;
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"single space before forms", "ok\nJavaScript java script, js\n", 2},
        {"after blank and comment lines with CR LF", "\r\n# c\r\n\r\nfine\r\nbad, row\r\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            UserDictionary::parse(c.text);
            FAIL() << "parsed";
        } catch (const DictionaryParseError& error) {
            EXPECT_EQ(error, DictionaryParseError::missingSeparator(c.line));
            EXPECT_EQ(std::string(error.what()),
                      "line " + std::to_string(c.line) + ": separate the word from Replaces with two spaces or a tab");
        }
    }
    EXPECT_NO_THROW(UserDictionary::parse("JavaScript\tjava script, js\n"));
}

TEST(UserDictionaryParse, bytesThatAreNotUTF8FailTheWholeFile) {
    try {
        UserDictionary::parse("good\n\xff\xfe bad\n");
        FAIL() << "parsed";
    } catch (const DictionaryParseError& error) {
        EXPECT_EQ(error.errorCase(), DictionaryParseError::Case::notText);
        EXPECT_STREQ(error.what(), "not UTF-8 text");
    }
}

TEST(UserDictionaryFileText, writesAlignedRowsThatReadBack) {
    const auto file = UserDictionary::fileText({"Kubernetes", "  New   York  ", "Zoë"},
                                               {{{"cube er net ease", "k8s"}, "Kubernetes"}, {{"zoe"}, "Zoë"}});
    EXPECT_EQ(file.rows, 3);
    EXPECT_EQ(file.skipped, 0);
    EXPECT_EQ(file.text, "# Words Orvel should spell your way. Replaces lists what it writes instead.\n"
                         "# Separate the columns with two spaces or a tab.\n"
                         "\n"
                         "Word          Replaces\n"
                         "Kubernetes    cube er net ease, k8s\n"
                         "New York\n"
                         "Zoë           zoe\n");
    const UserDictionary back = UserDictionary::parse(file.text);
    EXPECT_EQ(back.terms, (std::vector<std::string>{"Kubernetes", "New York", "Zoë"}));
    EXPECT_EQ(back.replacements,
              (std::vector<Replacement>{{{"cube er net ease", "k8s"}, "Kubernetes"}, {{"zoe"}, "Zoë"}}));
}

TEST(UserDictionaryFileText, skipsWhatItCannotWriteAndMergesRepeatedWords) {
    const auto file =
        UserDictionary::fileText({"a,b", "#tag", "Git", " "}, {{{"g it", "g it", "x,y", ""}, "Git"}, {{"x"}, "c,d"}});
    EXPECT_EQ(file.rows, 1);
    EXPECT_EQ(file.skipped, 4);
    EXPECT_NE(file.text.find("Git     g it\n"), std::string::npos);
}

TEST(UserDictionaryFileText, padsByUserPerceivedCharacters) {
    const auto file = UserDictionary::fileText({}, {{{"x"}, "🇫🇷é̃ab"}, {{"y"}, "abcd"}});
    // Both words are 4 characters long, so both forms start in the same column.
    EXPECT_NE(file.text.find("🇫🇷é̃ab    x\n"), std::string::npos);
    EXPECT_NE(file.text.find("abcd    y\n"), std::string::npos);
}

TEST(UserDictionaryFileText, theDefaultFileHoldsOneExampleRowUnderTheHeader) {
    const std::string& text = UserDictionary::defaultFileText();
    EXPECT_NE(text.find("Word          Replaces\nJavaScript    java script\n"), std::string::npos);
    const UserDictionary dictionary = UserDictionary::parse(text);
    EXPECT_EQ(dictionary.terms, std::vector<std::string>{"JavaScript"});
    EXPECT_EQ(dictionary.replacements, (std::vector<Replacement>{{{"java script"}, "JavaScript"}}));
}

TEST(UserDictionaryLegacy, readsTheFormerJSONForm) {
    const auto dictionary = UserDictionary::parseLegacy(
        R"({"terms": ["Git"], "replacements": [{"from": ["g it"], "to": "Git"}], "examples": {"en": "Hi."}, "x": 1})");
    EXPECT_EQ(dictionary.terms, std::vector<std::string>{"Git"});
    EXPECT_EQ(dictionary.replacements, (std::vector<Replacement>{{{"g it"}, "Git"}}));
    EXPECT_EQ(dictionary.examples, (std::map<std::string, std::string>{{"en", "Hi."}}));
    EXPECT_EQ(UserDictionary::parseLegacy("{}"), UserDictionary::empty());
}

TEST(UserDictionaryLegacy, namesWhatIsWrongAndWhere) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"an array", "[1]", "the top level must be an object"},
        {"syntax on the second line", "{\n  \"terms\": [x]}", "invalid JSON at line 2, column 13"},
        {"column counts characters", "{\"terms\": [\"é\" x]}", "invalid JSON at line 1, column 16"},
        {"a number no double holds", R"({"terms": [1e400]})", "invalid JSON"},
        {"a number as a term", R"({"terms": [1]})", "terms[0]: expected a string"},
        {"terms not an array", R"({"terms": "a"})", "terms: expected an array"},
        {"replacement without to", R"({"replacements": [{"from": [], "to": "a"}, {"from": [], "to": "b"},
            {"from": ["c"]}]})",
         "replacements[2].to: missing"},
        {"replacement not an object", R"({"replacements": [3]})", "replacements[0]: expected an object"},
        {"null to", R"({"replacements": [{"from": [], "to": null}]})",
         "replacements[0].to: expected a string, found null"},
        {"form not a string", R"({"replacements": [{"from": ["a", true], "to": "b"}]})",
         "replacements[0].from[1]: expected a string"},
        {"examples not an object", R"({"examples": []})", "examples: expected an object"},
        {"example not a string", R"({"examples": {"en": 1}})", "examples.en: expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            UserDictionary::parseLegacy(c.text);
            FAIL() << "parsed";
        } catch (const LegacyDictionaryError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(UserDictionaryExamples, picksTheSentenceForTheLanguageItsBaseOrARelatedRegion) {
    const std::map<std::string, std::string> examples{
        {"en-US", "US."}, {"en-GB", "GB."}, {"ES", "Hola."}, {"fr", "   "}, {"pt_BR", "Olá."}};
    struct Case {
        const char* name;
        std::optional<std::string> language;
        std::optional<std::string> sentence;
    };
    const Case cases[] = {
        {"no language", std::nullopt, std::nullopt},
        {"empty language", "", std::nullopt},
        {"exact region", "en-US", "US."},
        {"a base takes the first region in sorted order", "en", "GB."},
        {"upper-case key", "es", "Hola."},
        {"a region of a base key", "es-MX", "Hola."},
        {"blank sentence is missing", "fr", std::nullopt},
        {"underscore region", "pt", "Olá."},
        {"unknown", "de", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UserDictionary::exampleSentence(c.language, examples), c.sentence);
    }
    EXPECT_EQ(UserDictionary::exampleSentence("en-US", {{"en", " Plain. "}}), "Plain.");
}

TEST(UserDictionary, example_matches_the_code_then_its_language_part) {
    const std::map<std::string, std::string> examples{
        {"en", "Hello there."}, {"es", ""}, {"es-ES", "Hola desde España."}, {"es_MX", "Hola desde México."}};
    struct Case {
        const char* name;
        std::optional<std::string> code;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"exact", "en", "Hello there."},
        {"upper case", "EN", "Hello there."},
        {"exact with region", "es-es", "Hola desde España."},
        {"empty entry skipped, first key by order", "es", "Hola desde España."},
        {"region cut", "es-AR", "Hola desde España."},
        {"no match", "fr", std::nullopt},
        {"absent", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UserDictionary::example(c.code, examples), c.expected);
    }
}

} // namespace
} // namespace tovrin
