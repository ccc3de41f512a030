#include "OrvelCore/SettingsFile/SetAsideNotice.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(SetAsideNotice, saysWhereTheFileIsKeptAndWhatWentBackToItsDefaults) {
    const SettingsStore::SetAside aside{"/home/ana/.config/tovrin/settings.unreadable.json", "line 3: a stray comma",
                                        {"team", "hotkey", "onboarding"}};
    const auto notice = SetAsideNotice::make(aside, "/home/ana");
    EXPECT_EQ(notice.title, "Tovrin couldn’t read its settings file");
    EXPECT_EQ(notice.text,
              "settings.json has a mistake, so Tovrin started with its default settings. Your file is kept as "
              "~/.config/tovrin/settings.unreadable.json. Back to their defaults: the first-run steps, team storage, "
              "the dictation key. Correct the mistake in the kept file and copy it over settings.json, or choose your "
              "settings again.\n\nline 3: a stray comma");

    // Elsewhere than home the path stays whole; a file whose sections cannot be told resets everything.
    const auto bare = SetAsideNotice::make({"/etc/tovrin/settings.unreadable.json", "x", {}}, "/home/ana");
    EXPECT_NE(bare.text.find("kept as /etc/tovrin/settings.unreadable.json."), std::string::npos);
    EXPECT_NE(bare.text.find("Back to their defaults: every setting."), std::string::npos);
}

} // namespace
} // namespace tovrin
