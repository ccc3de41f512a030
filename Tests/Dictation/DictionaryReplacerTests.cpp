#include "OrvelCore/Dictation/DictionaryReplacer.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

UserDictionary dictionaryOf(std::vector<std::string> terms, std::vector<UserDictionary::Replacement> replacements) {
    UserDictionary dictionary;
    dictionary.terms = std::move(terms);
    dictionary.replacements = std::move(replacements);
    return dictionary;
}

TEST(DictionaryReplacer, replacesWholeWordsCaseInsensitivelyInOnePass) {
    const DictionaryReplacer replacer(dictionaryOf({"GitHub", "Kubernetes"}, {{{"java script"}, "JavaScript"},
                                                                              {{"cube"}, "Kubernetes"},
                                                                              {{"a+b", "x.y", "[z]"}, "Sym"},
                                                                              {{"new"}, "NEW"},
                                                                              {{"new york"}, "New York City"},
                                                                              {{"Cube"}, "ignored later row"},
                                                                              {{"blank"}, "  "}}));
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"term respelled", "push to github and GITHUB", "push to GitHub and GitHub"},
        {"two-word form across white space", "I like Java  \t\nscript.", "I like JavaScript."},
        {"capital at a sentence start is not kept", "Cube is here", "Kubernetes is here"},
        {"inside a longer word", "cubes recube cube_x cube2 cubé", "cubes recube cube_x cube2 cubé"},
        {"next to punctuation", "(cube), cube-cube 'cube'", "(Kubernetes), Kubernetes-Kubernetes 'Kubernetes'"},
        {"longest form wins", "new york and new", "New York City and NEW"},
        {"metacharacters are literal", "a+b aab x.y xzy [z] z", "Sym aab Sym xzy Sym z"},
        {"first row wins over a later one", "cube", "Kubernetes"},
        {"blank target ignored", "blank", "blank"},
        {"no spaces between words", "日本cube語", "日本cube語"},
        {"empty text", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replacer.apply(c.text), c.expected);
    }
}

TEST(DictionaryReplacer, ordersRulesLongestFirstAndDropsLaterDuplicates) {
    const DictionaryReplacer replacer(
        std::vector<DictionaryReplacer::Rule>{{"ab", "1"}, {"  abc \t d ", "2"}, {"AB", "3"}, {"", "4"}, {"x", ""}});
    EXPECT_EQ(replacer.rules(), (std::vector<DictionaryReplacer::Rule>{{"abc d", "2"}, {"ab", "1"}}));
    EXPECT_TRUE(replacer.hasExpression());
}

TEST(DictionaryReplacer, anEmptyDictionaryLeavesEveryTextUnchanged) {
    const DictionaryReplacer replacer(UserDictionary::empty());
    EXPECT_FALSE(replacer.hasExpression());
    EXPECT_EQ(replacer.apply("any text"), "any text");
}

TEST(DictionaryReplacer, keepsTheTextBetweenMatchesWithCharactersOutsideTheBasicPlane) {
    const DictionaryReplacer replacer(dictionaryOf({}, {{{"tov"}, "Tovrin"}}));
    EXPECT_EQ(replacer.apply("🎉 tov 🎉 tov"), "🎉 Tovrin 🎉 Tovrin");
}

} // namespace
} // namespace tovrin
