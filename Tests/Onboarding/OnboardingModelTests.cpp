#include "OrvelCore/Onboarding/OnboardingModel.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Onboarding/SpokenLanguageChoices.hpp"
#include "Support/ScopedLocale.hpp"

namespace tovrin {
namespace {

TEST(SpokenLanguageChoicesTest, preferredThenCommonThenTheRestByName) {
    ScopedLocale english("en_US", "UTC");
    // "xx" is no language the engine knows; "es" is both preferred and common.
    const LanguageMenu menu = spokenLanguageChoices({"es", "xx", "uk", "es"});
    EXPECT_EQ(menu.mac, (std::vector<std::string>{"es", "uk"}));
    EXPECT_EQ(menu.common, (std::vector<std::string>{"en", "fr", "de", "it", "pt", "ja", "zh"}));
    EXPECT_EQ(menu.mac.size() + menu.common.size() + menu.more.size(), 100u) << "every language once";
    ASSERT_GE(menu.more.size(), 2u);
    EXPECT_EQ(menu.more.front(), "af") << "Afrikaans sorts first in English";
    for (const auto& code : menu.more) {
        EXPECT_NE(code, "es");
        EXPECT_NE(code, "en");
    }

    const LanguageMenu none = spokenLanguageChoices({});
    EXPECT_TRUE(none.mac.empty());
    EXPECT_EQ(none.common.size(), 8u);
}

TEST(SpokenLanguageChoicesTest, summaryShortensLongLists) {
    const struct {
        std::vector<std::string> names;
        std::string summary;
    } cases[] = {
        {{}, "None"},
        {{"English"}, "English"},
        {{"English", "Spanish"}, "English, Spanish"},
        {{"English", "Spanish", "French"}, "English +2"},
        {{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"}, "A +10"},
    };
    for (const auto& c : cases) EXPECT_EQ(spokenLanguagesSummary(c.names), c.summary);
}

TEST(OnboardingModelTest, startsOnTheAccountStepWithTheSettingsLanguages) {
    Settings settings;
    settings.language.spoken = std::vector<std::string>{"de", "nonsense", "de", "fr"};
    int changes = 0;
    OnboardingModel model(settings, {"en", "es"});
    auto subscription = model.changed.connect([&] { ++changes; });
    EXPECT_EQ(model.step(), OnboardingStep::account);
    EXPECT_EQ(model.accountRequestID(), 1);
    EXPECT_EQ(model.spokenLanguages(), (std::vector<std::string>{"de", "fr"}));
    EXPECT_FALSE(model.engineStatusDetermined);

    model.requestAccountStep();
    EXPECT_EQ(model.accountRequestID(), 2) << "each request is new";
    EXPECT_EQ(changes, 1);

    OnboardingModel unset(Settings{}, {"es", "zz"});
    EXPECT_EQ(unset.spokenLanguages(), (std::vector<std::string>{"es"})) << "the desktop's languages it knows";
}

TEST(OnboardingModelTest, theAccountStepGivesWayOnlyWhenCaptureIsAllowed) {
    OnboardingModel model(Settings{}, {});
    model.accessChanged(false);
    EXPECT_EQ(model.step(), OnboardingStep::account);
    model.accessChanged(true);
    EXPECT_EQ(model.step(), OnboardingStep::setup);

    model.accessChanged(false); // signing out again later is the gate's business
    EXPECT_EQ(model.step(), OnboardingStep::setup);
    model.requestAccountStep();
    EXPECT_EQ(model.step(), OnboardingStep::account);
}

TEST(OnboardingModelTest, languagesToggleAndFinishingSavesThem) {
    Settings settings;
    settings.language.spoken = std::vector<std::string>{"en"};
    settings.hotkey.key = HotkeyKey::rightOption;
    OnboardingModel model(settings, {});
    EXPECT_EQ(model.toggleLanguage("ja"), (std::vector<std::string>{"en", "ja"}));
    EXPECT_EQ(model.toggleLanguage("en"), (std::vector<std::string>{"ja"}));
    EXPECT_EQ(model.toggleLanguage("klingon"), (std::vector<std::string>{"ja"})) << "unknown codes are ignored";
    EXPECT_TRUE(model.toggleLanguage("ja").empty());

    Settings later = settings;
    later.hotkey.key = HotkeyKey::rightCommand; // changed in the settings meanwhile
    model.toggleLanguage("pt");
    const Settings done = model.finished(later);
    EXPECT_TRUE(done.onboarding.completed);
    EXPECT_EQ(done.language.spoken, (std::vector<std::string>{"pt"}));
    EXPECT_EQ(done.hotkey.key, HotkeyKey::rightCommand) << "the key is not written back";

    OnboardingModel automatic(Settings{}, {});
    EXPECT_FALSE(automatic.finished(Settings{}).language.spoken) << "nothing chosen stays automatic";
}

TEST(OnboardingModelTest, isNeededWhileUnfinishedOrAPermissionIsMissing) {
    const struct {
        bool completed;
        OnboardingPermissions permissions;
        bool needed;
    } cases[] = {
        {false, {true, true, true}, true},
        {true, {true, true, true}, false},
        {true, {false, true, true}, true},
        {true, {true, false, true}, true},
        {true, {true, true, false}, false}, // a screen cannot be refused here: not counted
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.onboarding.completed = c.completed;
        EXPECT_EQ(OnboardingModel::isNeeded(settings, c.permissions), c.needed);
    }
}

} // namespace
} // namespace tovrin
