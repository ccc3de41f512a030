#include "OrvelCore/Dictation/DictionaryContext.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Dictation/DictionaryProcessor.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

TranscriptionModel model(std::vector<std::string> languages) {
    TranscriptionModel result;
    result.id = "test";
    result.languages = std::move(languages);
    return result;
}

class DictionaryContextTest : public ::testing::Test {
protected:
    DictionaryContextTest() {
        std::ofstream(folder / "dictionary") << "Kubernetes  cube\n  GitHub  \nGit\nGitHub\tgit hub\n";
    }
    TemporaryFolder folder;
    LogCapture log;
    DictionaryStore store{folder / "dictionary"};
};

TEST_F(DictionaryContextTest, withoutALanguageTheWholeExampleMapGoesAlong) {
    const std::map<std::string, std::string> examples{{"en-GB", "Colour."}, {"es", "Hola."}};
    const TranscriptionContext detected = DictionaryContext{store, std::nullopt, examples}.context();
    EXPECT_FALSE(detected.language);
    EXPECT_FALSE(detected.prompt);
    EXPECT_EQ(detected.examples, examples);
    EXPECT_EQ(detected.vocabulary, (std::vector<std::string>{"Kubernetes", "GitHub", "Git"}));

    const TranscriptionContext english = DictionaryContext{store, std::string("en"), examples}.context();
    EXPECT_EQ(english.language, "en");
    EXPECT_EQ(english.prompt, "Colour.");
    EXPECT_TRUE(english.examples.empty());
    EXPECT_TRUE(english.spokenLanguages.empty());
}

TEST_F(DictionaryContextTest, theVocabularyHoldsEachWordOnceInOrderOfFirstAppearance) {
    EXPECT_EQ(DictionaryContext::vocabulary({" Git ", "", "Kubernetes", "Git"},
                                            {{{"x"}, "Kubernetes"}, {{"y"}, "  "}, {{"z"}, "Zed"}}),
              (std::vector<std::string>{"Git", "Kubernetes", "Zed"}));
}

TEST_F(DictionaryContextTest, aSingleLanguageModelDecodesInItsOwnLanguage) {
    struct Case {
        const char* name;
        std::vector<std::string> languages;
        std::optional<std::string> setting;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"single language ignores the setting", {"en"}, "fr", "en"},
        {"multilingual uses a supported setting", {"multi"}, "FR", "fr"},
        {"multilingual detects an unknown setting", {"multi"}, "xx", std::nullopt},
        {"a list uses a listed setting", {"en", "es"}, "es", "es"},
        {"a list detects an unlisted one", {"en", "es"}, "de", std::nullopt},
        {"no setting", {"multi"}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DictionaryContext::languageOf(model(c.languages), c.setting), c.expected);
    }
}

TEST_F(DictionaryContextTest, theProcessorReplacesWithTheDictionaryInForceAndDropsTimings) {
    DictionaryProcessor processor(store);
    TranscriberTimings timings;
    timings.tokens = 4;
    std::optional<Transcript> processed;
    processor.process(Transcript{"deploy to cube from git hub", timings},
                      [&](Result<Transcript> result) { processed = result.value(); });
    ASSERT_TRUE(processed);
    EXPECT_EQ(processed->text, "deploy to Kubernetes from GitHub");
    EXPECT_FALSE(processed->timings);
}

} // namespace
} // namespace tovrin
