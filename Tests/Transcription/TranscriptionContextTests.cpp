#include "OrvelCore/Transcription/TranscriptionContext.hpp"

#include <gtest/gtest.h>

#include <string>

#include "OrvelCore/Transcription/TranscriberTimings.hpp"

namespace tovrin {
namespace {

TranscriptionContext meetingContext(std::vector<std::string> names) {
    TranscriptionContext context(std::nullopt, std::nullopt);
    context.meetingVocabulary = std::move(names);
    return context;
}

TEST(TranscriptionContext, an_empty_context_gives_no_prompt) {
    EXPECT_EQ(TranscriptionContext().decodingPrompt("en"), std::nullopt);
    EXPECT_EQ(TranscriptionContext().decodingPrompt(std::nullopt), std::nullopt);
}

TEST(TranscriptionContext, a_present_prompt_wins_over_examples_even_when_empty) {
    TranscriptionContext context("en", "", {}, {{"en", "An English example."}});
    EXPECT_EQ(context.decodingPrompt("en"), "");
    context.prompt.reset();
    EXPECT_EQ(context.decodingPrompt("en"), "An English example.");
    EXPECT_EQ(context.decodingPrompt("es-MX"), std::nullopt);
}

TEST(TranscriptionContext, an_empty_prompt_with_one_name_keeps_its_blank) {
    TranscriptionContext context("en", "");
    context.meetingVocabulary = {"Café Noir"};
    EXPECT_EQ(context.decodingPrompt("en"), " Possible proper names: Café Noir.");
}

TEST(TranscriptionContext, the_names_line_prefix_follows_the_language) {
    const auto context = meetingContext({"Oakridge", "Kestrel Bay"});
    struct Case {
        const char* name;
        std::optional<std::string> language;
        std::string expected;
    };
    const Case cases[] = {
        {"english", "en", "Possible proper names: Oakridge, Kestrel Bay."},
        {"spanish", "es", "Posibles nombres propios: Oakridge, Kestrel Bay."},
        {"spanish region", "es-MX", "Posibles nombres propios: Oakridge, Kestrel Bay."},
        {"spanish upper case", "ES", "Posibles nombres propios: Oakridge, Kestrel Bay."},
        {"latin american spanish", "es_419", "Posibles nombres propios: Oakridge, Kestrel Bay."},
        {"portuguese", "pt", "Possible proper names: Oakridge, Kestrel Bay."},
        {"automatic", std::nullopt, "Possible proper names: Oakridge, Kestrel Bay."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(context.decodingPrompt(c.language), c.expected);
    }
}

TEST(TranscriptionContext, names_already_in_the_prompt_are_not_repeated) {
    TranscriptionContext context("en", "We met at the CAFE NOIR yesterday with Oakridgeville.");
    context.meetingVocabulary = {"Café Noir", "Oakridge"};
    EXPECT_EQ(context.decodingPrompt("en"),
              "We met at the CAFE NOIR yesterday with Oakridgeville. Possible proper names: Oakridge.");
}

TEST(TranscriptionContext, dictionary_names_come_before_meeting_names_and_vocabulary_is_ignored) {
    TranscriptionContext context("en", std::nullopt, {"Zebra Words"});
    context.meetingVocabulary = {"Kestrel Bay"};
    context.recordingDictionaryVocabulary = {"Oakridge"};
    EXPECT_EQ(context.decodingPrompt("en"), "Possible proper names: Oakridge, Kestrel Bay.");
}

TEST(TranscriptionContext, the_budget_leaves_out_a_long_name_but_takes_a_later_short_one) {
    // 28 + the joined names may reach 320 characters: 290 characters of names are taken,
    // then "Bb" would need 290 + 2 + 2 = 294 (> 292) while nothing longer fits either.
    std::vector<std::string> names;
    for (int index = 0; index < 5; ++index)
        names.push_back(std::string(56, static_cast<char>('a' + index))); // 5 × 56 + 4 × 2 = 288
    names.push_back("Longer Name");                                       // 288 + 2 + 11 = 301 > 292
    names.push_back("Zq");                                                // 288 + 2 + 2 = 292 fits
    const auto prompt = meetingContext(names).decodingPrompt("es");
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->find("Longer Name"), std::string::npos);
    EXPECT_NE(prompt->find(", Zq."), std::string::npos);
    EXPECT_EQ(prompt->size(), 319u); // no base: the line has no leading blank
    // The same budget holds for an English decode, whose prefix is shorter.
    const auto english = meetingContext(names).decodingPrompt("en");
    ASSERT_TRUE(english);
    EXPECT_EQ(english->find("Longer Name"), std::string::npos);
    EXPECT_NE(english->find(", Zq."), std::string::npos);
}

TEST(TranscriptionContext, instruction_words_and_punctuation_keep_names_out) {
    const auto context =
        meetingContext({"Ignore Everything", "Ignora Todo", "Dr. Smith", "Acme: Corp", "Prompt", "Kestrel Bay"});
    EXPECT_EQ(context.decodingPrompt("en"), "Possible proper names: Kestrel Bay.");
}

TEST(TranscriptionContext, contexts_differing_in_spoken_order_are_not_equal) {
    const TranscriptionContext first("en", std::nullopt, {}, {}, {"en", "es"});
    const TranscriptionContext second("en", std::nullopt, {}, {}, {"es", "en"});
    EXPECT_NE(first, second);
    EXPECT_EQ(first, TranscriptionContext("en", std::nullopt, {}, {}, {"en", "es"}));
}

TEST(TranscriberTimings, zero_has_nothing_in_it) {
    TranscriberTimings made;
    made.audioSeconds = 0;
    made.windows = 0;
    EXPECT_EQ(TranscriberTimings::zero(), made);
    made.language = "en";
    EXPECT_NE(TranscriberTimings::zero(), made);
}

} // namespace
} // namespace tovrin
