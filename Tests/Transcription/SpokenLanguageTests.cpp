#include "OrvelCore/Transcription/SpokenLanguage.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "OrvelCore/SettingsFile/Settings.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelCore/Transcription/TranscriptionModel.hpp"
#include "Support/EnvironmentMap.hpp"

namespace tovrin {
namespace {

using SpokenLanguage::Detect;
using SpokenLanguage::Fixed;
using SpokenLanguage::None;

TranscriptionModel modelWith(std::vector<std::string> languages) {
    return {.id = "test", .displayName = "Test", .engineID = "test", .languages = std::move(languages)};
}

TEST(SpokenLanguage, the_table_has_112_names_and_100_codes) {
    EXPECT_EQ(SpokenLanguage::languageTable().size(), 112u);
    EXPECT_EQ(SpokenLanguage::whisperLanguages().size(), 100u);
    EXPECT_TRUE(SpokenLanguage::whisperLanguages().contains("yue"));
    EXPECT_TRUE(SpokenLanguage::whisperLanguages().contains("haw"));
}

TEST(SpokenLanguage, plans_follow_the_model_the_setting_and_the_spoken_list) {
    struct Case {
        const char* name;
        std::vector<std::string> languages;
        std::optional<std::string> setting;
        std::vector<std::string> spoken;
        SpokenLanguage::Plan expected;
    };
    const Case cases[] = {
        {"single-language model ignores everything", {"en"}, "fr", {"fr", "de"}, None{}},
        {"empty list", {}, "fr", {"fr"}, None{}},
        {"two-language model, setting in upper case", {"en", "es"}, "ES", {}, Fixed{"es"}},
        {"two-language model, setting outside it", {"en", "es"}, "fr", {"es"}, Fixed{"es"}},
        {"two-language model, nothing supported", {"en", "es"}, "fr", {"fr"}, Detect{{}}},
        {"multi, spoken list deduplicated", {"multi"}, std::nullopt, {"EN", "en", "de", "xx"}, Detect{{"en", "de"}}},
        {"multi, one spoken", {"multi"}, std::nullopt, {"fr"}, Fixed{"fr"}},
        {"multi, nothing spoken", {"multi"}, std::nullopt, {}, Detect{{}}},
        {"multi, nothing supported", {"multi"}, std::nullopt, {"xx", "yy"}, Detect{{}}},
        {"multi, unsupported setting, one spoken", {"multi"}, "xx", {"de"}, Fixed{"de"}},
        {"multi, setting wins", {"multi"}, "Pt", {"en", "de"}, Fixed{"pt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpokenLanguage::plan(c.setting, c.spoken, modelWith(c.languages)), c.expected);
    }
}

TEST(SpokenLanguage, multilingual_models_and_their_supported_codes) {
    EXPECT_FALSE(modelWith({"en"}).isMultilingual());
    EXPECT_TRUE(modelWith({"en", "es"}).isMultilingual());
    EXPECT_EQ(modelWith({"en", "es"}).supportedLanguages(), (std::set<std::string>{"en", "es"}));
    EXPECT_TRUE(ModelRegistry::find("whisper-small")->isMultilingual());
    EXPECT_EQ(ModelRegistry::find("whisper-small")->supportedLanguages().size(), 100u);
    EXPECT_FALSE(modelWith({"Multi"}).isMultilingual());
}

TEST(SpokenLanguage, probabilities_are_a_stable_softmax) {
    const auto result = SpokenLanguage::probabilities({{"fr", 0.0f}, {"en", 2.0f}, {"de", 2.0f}});
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].code, "en");
    EXPECT_EQ(result[1].code, "de");
    EXPECT_EQ(result[2].code, "fr");
    EXPECT_NEAR(result[0].probability, 0.468f, 0.001f);
    EXPECT_EQ(result[0].probability, result[1].probability);
    EXPECT_NEAR(result[2].probability, 0.063f, 0.001f);
    EXPECT_EQ(SpokenLanguage::probabilities({{"en", -3.5f}}), (std::vector<SpokenLanguage::Probability>{{"en", 1.0f}}));
    EXPECT_TRUE(SpokenLanguage::probabilities({}).empty());
}

TEST(SpokenLanguage, preferred_codes_are_two_letter_and_distinct) {
    EXPECT_EQ(SpokenLanguage::preferredCodes({"en-US", "en-GB", "pt-BR"}), (std::vector<std::string>{"en", "pt"}));
    EXPECT_EQ(SpokenLanguage::preferredCodes({"de_DE.UTF-8", "C", "POSIX", "C.UTF-8", "fr_FR@euro", "deu"}),
              (std::vector<std::string>{"de", "fr"}));
    EXPECT_TRUE(SpokenLanguage::preferredCodes(std::vector<std::string>{}).empty());
}

TEST(SpokenLanguage, preferred_languages_come_from_the_locale_variables_in_order) {
    const Paths::Environment environment =
        environmentOf({{"LANGUAGE", "es_MX:en"}, {"LC_ALL", ""}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "C.UTF-8"}});
    const auto identifiers = SpokenLanguage::preferredLanguages(environment);
    EXPECT_EQ(identifiers, (std::vector<std::string>{"es_MX", "en", "de_DE.UTF-8", "C.UTF-8"}));
    EXPECT_EQ(SpokenLanguage::preferredCodes(identifiers), (std::vector<std::string>{"es", "en", "de"}));
}

TEST(SpokenLanguage, display_names_come_from_the_locale_then_the_table) {
    EXPECT_EQ(SpokenLanguage::displayName("de", "en"), "German");
    EXPECT_EQ(SpokenLanguage::displayName("es", "es"), "Español");
    EXPECT_EQ(SpokenLanguage::displayName("xx", "en"), "Xx");
}

TEST(LanguageSettings, writes_only_present_fields_and_compares_lists_in_order) {
    EXPECT_EQ(LanguageSettings{}.toJson(), Json::object());
    const auto settings = LanguageSettings::fromJson(Json{{"code", "es"}, {"spoken", {"es", "en"}}, {"other", 1}});
    EXPECT_EQ(settings.code, "es");
    EXPECT_EQ(settings.toJson(), (Json{{"code", "es"}, {"spoken", {"es", "en"}}}));
    EXPECT_NE(settings, LanguageSettings::fromJson(Json{{"code", "es"}, {"spoken", {"en", "es"}}}));
    EXPECT_NE(LanguageSettings{}, LanguageSettings::fromJson(Json{{"spoken", Json::array()}}));
}

} // namespace
} // namespace tovrin
