#include "OrvelCore/Settings/SettingsWindow.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Account/AccountPopover.hpp"
#include "Support/FakeRecordingServices.hpp"

namespace tovrin {
namespace {

TEST(SettingsTabs, theSixNamesAndNothingElse) {
    const std::pair<SettingsTab, const char*> names[] = {
        {SettingsTab::general, "General"},     {SettingsTab::account, "Account"},
        {SettingsTab::dictation, "Dictation"}, {SettingsTab::recording, "Recording"},
        {SettingsTab::calendars, "Calendars"}, {SettingsTab::integrations, "Integrations"},
    };
    for (std::size_t index = 0; index < std::size(names); ++index) {
        EXPECT_EQ(allSettingsTabs[index], names[index].first) << "the sidebar's order";
        EXPECT_EQ(rawValue(names[index].first), names[index].second);
        EXPECT_EQ(settingsTab(names[index].second), names[index].first);
    }
    for (const char* other : {"general", "ACCOUNT", " Account", "Account ", "", "Settings", "Shortcuts"})
        EXPECT_EQ(settingsTab(other), std::nullopt) << other;
}

// The window as the views would make it: counts how often it was built and brought up.
struct FakeSurfaces {
    struct Surface final : SettingsWindowSurface {
        explicit Surface(FakeSurfaces& owner, SettingsNavigation& navigation)
            : owner(owner)
            , navigation(navigation) {}
        void present() override { owner.presented.push_back(navigation.tab()); }
        FakeSurfaces& owner;
        SettingsNavigation& navigation;
    };

    SettingsWindow::MakeSurface maker() {
        return [this](SettingsNavigation& navigation) {
            ++built;
            return std::make_unique<Surface>(*this, navigation);
        };
    }

    int built = 0;
    std::vector<SettingsTab> presented;
};

TEST(SettingsWindow, theWindowIsBuiltOnceAndComesBackOnItsLastTab) {
    FakeSurfaces surfaces;
    FakeAppAccess access;
    SettingsWindow window(surfaces.maker(), &access);
    EXPECT_FALSE(window.hasSurface()); // nothing until the first opening

    window.show();
    window.navigation().setTab(SettingsTab::recording); // the user picks Recording, then closes
    window.show();
    window.show(SettingsTab::integrations);
    EXPECT_EQ(surfaces.built, 1);
    EXPECT_EQ(surfaces.presented,
              (std::vector<SettingsTab>{SettingsTab::general, SettingsTab::recording, SettingsTab::integrations}));
}

TEST(SettingsWindow, withoutAccessTheSignInWindowShowsAndTheTabIsKept) {
    FakeSurfaces surfaces;
    FakeAppAccess access;
    access.allows = false;
    SettingsWindow window(surfaces.maker(), &access);

    window.show();
    window.show(SettingsTab::calendars);
    EXPECT_EQ(access.signInShown, 2);
    EXPECT_EQ(surfaces.built, 0);
    EXPECT_EQ(window.navigation().tab(), SettingsTab::calendars);

    // Signed in, Settings opens where the earlier call pointed.
    access.allows = true;
    window.show();
    EXPECT_EQ(surfaces.presented, std::vector<SettingsTab>{SettingsTab::calendars});
}

TEST(SettingsWindow, theAccountRequestOpensTheAccountTab) {
    FakeSurfaces surfaces;
    FakeAppAccess access;
    SettingsWindow window(surfaces.maker(), &access);
    openAccountSettingsRequests().emit(); // the window was never opened before
    EXPECT_EQ(surfaces.presented, std::vector<SettingsTab>{SettingsTab::account});

    // A preview window opens without the gate and ignores the request.
    FakeSurfaces previews;
    SettingsWindow preview(previews.maker(), nullptr, true);
    openAccountSettingsRequests().emit();
    EXPECT_EQ(previews.built, 0);
    preview.show();
    EXPECT_EQ(previews.presented, std::vector<SettingsTab>{SettingsTab::general});
}

TEST(SettingsWindow, aCommandLineRunOpensWithoutTheGate) {
    FakeSurfaces surfaces;
    SettingsWindow window(surfaces.maker(), nullptr);
    window.show(SettingsTab::dictation);
    EXPECT_EQ(surfaces.presented, std::vector<SettingsTab>{SettingsTab::dictation});
}

} // namespace
} // namespace tovrin
