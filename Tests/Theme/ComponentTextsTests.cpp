#include "OrvelCore/Theme/ComponentTexts.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {
namespace {

TEST(ComponentTexts, anAvatarShowsTheFirstCharacterUpperCased) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"ana", "A"}, {"Óscar", "Ó"}, {"élise", "É"}, {"", ""}, {"ßen", "SS"},
        {"e\u0301mile", "E\u0301"}, // a letter with a combining accent is one character
        {"\U0001F600 smile", "\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(avatarInitial(c.name), c.expected);
    }
}

TEST(ComponentTexts, sayWhatAClickDoesInTheInterfaceLanguage) {
    useInterfaceLanguage("en");
    const std::pair<std::string, const char*> english[] = {
        {timeMarkHelp(65), "Go to 1:05"},
        {doneCheckHelp(true), "Mark as Open"},
        {doneCheckHelp(false), "Mark as Done"},
        {doneCheckLabel(true), "Done"},
        {doneCheckLabel(false), "Open"},
        {playButtonLabel(false, 75), "Play, 1:15"},
        {playButtonLabel(true, 3725), "Pause, 1:02:05"},
    };
    for (const auto& [text, expected] : english) EXPECT_EQ(text, expected);
    useInterfaceLanguage("es");
    EXPECT_EQ(timeMarkHelp(65), "Ir a 1:05");
    EXPECT_EQ(playButtonLabel(false, 75), "Reproducir, 1:15");
    EXPECT_EQ(doneCheckHelp(true), "Marcar como pendiente");
    EXPECT_EQ(doneCheckLabel(false), "Pendiente") << "a task's state, not the verb";
    useInterfaceLanguage("en");
}

} // namespace
} // namespace tovrin
