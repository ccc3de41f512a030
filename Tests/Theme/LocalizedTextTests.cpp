#include "OrvelCore/Theme/LocalizedText.hpp"

#include <gtest/gtest.h>

#include <map>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

// Every test starts and ends in English with no override, as a normal run does.
class LocalizedTextTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        setLocalizationOverride(std::nullopt);
        useInterfaceLanguage("en");
        setInterfaceLocale("en");
    }
};

TEST_F(LocalizedTextTest, looksUpThroughTheOverrideThenTheStringTableThenTheKey) {
    struct Case {
        const char* name;
        const char* language;
        std::optional<StringTable> override;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"a Spanish user sees the table's text", "es", std::nullopt, "Audio only", "Solo audio"},
        {"an English user sees the key", "en", std::nullopt, "Audio only", "Audio only"},
        {"a key the table lacks is itself", "es", std::nullopt, "No such text here", "No such text here"},
        {"the override wins over the table", "es", StringTable{{"Audio only", "Sólo sonido"}}, "Audio only",
         "Sólo sonido"},
        {"the override reaches an English user", "en", StringTable{{"Play", "Reproducir"}}, "Play", "Reproducir"},
        {"an override without the key shows English", "es", StringTable{{"Play", "Reproducir"}}, "Audio only",
         "Audio only"},
        {"an empty override shows English", "es", StringTable{}, "Audio only", "Audio only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useInterfaceLanguage(c.language);
        setLocalizationOverride(c.override);
        EXPECT_EQ(localized(c.key), c.expected);
    }
}

TEST_F(LocalizedTextTest, aTextWithTwoMeaningsIsTranslatedForEach) {
    struct Case {
        const char* name;
        const char* language;
        std::optional<StringTable> override;
        const char* expectedPlain;
        const char* expectedInContext;
    };
    const Case cases[] = {
        {"English shows the key either way", "en", std::nullopt, "Open", "Open"},
        {"Spanish has a text for each meaning", "es", std::nullopt, "Abrir", "Pendiente"},
        {"an override without the context gives its plain text", "es", StringTable{{"Open", "Ouvrir"}}, "Ouvrir",
         "Ouvrir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useInterfaceLanguage(c.language);
        setLocalizationOverride(c.override);
        EXPECT_EQ(localized("Open"), c.expectedPlain);
        EXPECT_EQ(localizedInContext("Open", "task state"), c.expectedInContext);
    }
}

TEST_F(LocalizedTextTest, theStringTableComesBackOnceTheOverrideIsCleared) {
    useInterfaceLanguage("es");
    setLocalizationOverride(StringTable{});
    EXPECT_EQ(localized("Play"), "Play");
    setLocalizationOverride(std::nullopt);
    EXPECT_EQ(localized("Play"), "Reproducir");
}

TEST_F(LocalizedTextTest, textsThatIgnoreTheOverrideReadTheStringTable) {
    useInterfaceLanguage("es");
    setLocalizationOverride(StringTable{{"More Languages", "Otros"}});
    EXPECT_EQ(localizedFromStringTable("More Languages"), "Más idiomas");
    EXPECT_EQ(localized("More Languages"), "Otros");
}

TEST_F(LocalizedTextTest, aFormatKeyIsLookedUpThenFilled) {
    EXPECT_EQ(localizedFormat("Go to %@", {clockText(65)}), "Go to 1:05");
    useInterfaceLanguage("es");
    EXPECT_EQ(localizedFormat("Go to %@", {clockText(65)}), "Ir a 1:05");
}

TEST_F(LocalizedTextTest, theInterfaceLocaleFollowsTheLanguageUntilOneIsSet) {
    useInterfaceLanguage("es");
    setInterfaceLocale("es_ES");
    EXPECT_EQ(interfaceLocale(), "es_ES");
    setInterfaceLocale("en_US");
    EXPECT_EQ(interfaceLocale(), "en_US");
}

TEST_F(LocalizedTextTest, theBuiltInSpanishTableReadsAndKeepsEveryPlaceholder) {
    const StringTable table = readStringTable(spanishStringsFile());
    ASSERT_FALSE(table.empty());
    const auto placeholders = [](const std::string& text) {
        std::multiset<std::string> found;
        for (std::size_t index = 0; index + 1 < text.size(); ++index)
            if (text[index] == '%') found.insert(text.substr(index, 2));
        return found;
    };
    for (const auto& [key, value] : table) {
        SCOPED_TRACE(key);
        EXPECT_EQ(placeholders(key), placeholders(value));
        EXPECT_FALSE(value.empty());
    }
}

TEST(InterfaceLanguage, isChosenFromTheArgumentThenTheLocaleVariables) {
    using Variables = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        std::optional<std::string_view> appleLanguages;
        Variables variables;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing set", std::nullopt, {}, "en"},
        {"a list argument", "(es)", {{"LANG", "en_US.UTF-8"}}, "es"},
        {"a list argument with quotes and two entries", "(\"fr\", \"es-MX\")", {}, "es"},
        {"a plain argument", "en", {{"LANG", "es_ES.UTF-8"}}, "en"},
        {"an argument naming neither falls to the variables", "(de)", {{"LANG", "es_ES.UTF-8"}}, "es"},
        {"LANGUAGE comes first", std::nullopt, {{"LANGUAGE", "es:en"}, {"LANG", "en_US.UTF-8"}}, "es"},
        {"LANGUAGE lists are read in order", std::nullopt, {{"LANGUAGE", "de:fr:es"}}, "es"},
        {"LC_ALL before LC_MESSAGES and LANG", std::nullopt,
         {{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "es_ES"}, {"LANG", "es_ES"}}, "en"},
        {"a variable naming another language is passed over", std::nullopt,
         {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "es_AR.UTF-8"}}, "es"},
        {"the C locale names no language", std::nullopt, {{"LC_ALL", "C"}, {"LANG", "POSIX"}}, "en"},
        {"an empty variable is passed over", std::nullopt, {{"LANGUAGE", ""}, {"LANG", "es"}}, "es"},
        {"a modifier after the language", std::nullopt, {{"LANG", "es_ES@euro"}}, "es"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto environment = [&](const char* name) -> std::optional<std::string> {
            const auto found = c.variables.find(name);
            if (found == c.variables.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(chooseInterfaceLanguage(c.appleLanguages, environment), c.expected);
    }
}

} // namespace
} // namespace tovrin
