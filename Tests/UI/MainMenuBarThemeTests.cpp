// The program's menu bar on the recordings and settings windows, in the theme's colours.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include <filesystem>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/MenuBar/MainMenu.hpp"
#include "OrvelCore/Recordings/RecordingsWindow.hpp"
#include "OrvelCore/Settings/EngineGroups.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelUI/MenuBar/MainMenuBar.hpp"
#include "OrvelUI/Recordings/RecordingsWindowView.hpp"
#include "OrvelUI/Settings/SettingsWindowView.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/FakeStatusItem.hpp"
#include "Support/FakeTeamListing.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

class MainMenuBarTheme : public ThemeSheetTest {
protected:
    MainMenuBarTheme() {
        Settings named = settings.current();
        named.team.memberName = "Kim Lee";
        settings.save(named);
        MainMenuBar::install(&menu, &menuBar, [] {});
    }
    ~MainMenuBarTheme() override { MainMenuBar::install(nullptr, nullptr, {}); }

    // The window's bar and each of its menus show the theme's page, surface and ink in both
    // appearances, switched while the window is open; each appearance's picture is written
    // beside the build for a look.
    void expectTheBarFollowsTheTheme(QWidget& window, const std::string& picture) {
        auto* bar = window.findChild<MainMenuBar*>();
        ASSERT_NE(bar, nullptr);
        const auto menus = bar->findChildren<QMenu*>();
        ASSERT_GE(menus.size(), 6) << "the six menus, and the bar's overflow menu";
        for (const Appearance appearance : {Appearance::light, Appearance::dark, Appearance::light}) {
            const char* name = appearance == Appearance::dark ? "dark" : "light";
            SCOPED_TRACE(name);
            theme->appearance().setAppearanceOverride(appearance);
            EXPECT_EQ(bar->palette().color(QPalette::Window), themeColor(Theme::page));
            EXPECT_EQ(bar->palette().color(QPalette::ButtonText), themeColor(Theme::ink));
            for (QMenu* each : menus) {
                SCOPED_TRACE(each->title().toStdString());
                EXPECT_EQ(each->palette().color(QPalette::Base), themeColor(Theme::surface));
                EXPECT_EQ(each->palette().color(QPalette::Text), themeColor(Theme::ink));
                EXPECT_EQ(each->palette().color(QPalette::Disabled, QPalette::Text), themeColor(Theme::tertiaryInk));
            }
            const QImage image = renderedImage(window);
            // The bar's empty end, past its last menu, is the page's colour.
            EXPECT_EQ(image.pixelColor(image.width() - 4, bar->height() / 2), themeColor(Theme::page));
            const auto folder = std::filesystem::path(TOVRIN_BINARY_DIR);
            image.save(QString::fromStdString((folder / (picture + "-" + name + ".png")).string()));
            for (QMenu* each : menus)
                if (each->title() == "File")
                    renderedImage(*each).save(QString::fromStdString((folder / (picture + "-file-" + name + ".png")).string()));
        }
        theme->appearance().setAppearanceOverride(std::nullopt);
    }

    // What the recordings window needs, over an empty library.
    RecordingsWindow::Services recordingsServices() {
        std::filesystem::create_directories(library.root);
        return {.mainQueue = queue,
                .clock = queue,
                .access = access,
                .team = team,
                .settings = settings,
                .library = library,
                .live = live};
    }

    TemporaryFolder folder;
    FakeStatusItem item;
    FakeAppAccess access;
    UpdateStatus updates;
    MenuBarController menuBar{{.mainQueue = queue, .clock = queue, .statusItem = item, .access = access,
                               .updates = updates}};
    MainMenu menu{{.menuBar = menuBar, .access = access, .siteRoot = ""}};
    RecordingLibrary library{folder / "Recordings"};
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    ListingTeamSync team;
};

TEST_F(MainMenuBarTheme, theRecordingsWindowsBarWearsTheTheme) {
    RecordingsWindow owner(recordingsServices());
    QtRecordingsWindow window(owner, queue);
    window.view().show();
    QApplication::processEvents();
    expectTheBarFollowsTheTheme(window.view(), "menu-bar-recordings");
}

// The keyboard reaches the bar: F10 opens its first menu, the arrows go along the bar to the
// next menu, and Escape closes it again.
TEST_F(MainMenuBarTheme, f10OpensTheFirstMenuAndTheArrowsGoAlongTheBar) {
    RecordingsWindow owner(recordingsServices());
    QtRecordingsWindow window(owner, queue);
    window.view().show();
    window.view().activateWindow();
    QApplication::processEvents();
    auto* bar = window.view().findChild<MainMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(bar->actions().size(), 2);
    QTest::keyClick(&window.view(), Qt::Key_F10);
    QApplication::processEvents();
    ASSERT_EQ(bar->activeAction(), bar->actions().front()) << "F10 opens the first menu";
    QMenu* first = bar->actions().front()->menu();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    ASSERT_NE(first->activeAction(), nullptr) << "its first item is current";
    EXPECT_EQ(first->activeAction(), first->actions().front());
    QTest::keyClick(first, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(bar->activeAction(), bar->actions().at(1)) << "Right goes to the next menu";
    QMenu* second = bar->actions().at(1)->menu();
    ASSERT_NE(second, nullptr);
    QTest::keyClick(second, Qt::Key_Escape);
    QTest::keyClick(bar, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(second->isVisible());
}

TEST_F(MainMenuBarTheme, theSettingsWindowsBarWearsTheTheme) {
    const auto account = AccountStore::preview(AccountStore::Preview::connected);
    FakeWorkspace workspace;
    SettingsNavigation navigation;
    SettingsWindowWidget window(
        {.store = settings,
         .account = *account,
         .workspace = &workspace,
         .loginItem = {[] { return true; }, [] { return false; }, [](bool) {}},
         .places = TranscriptionSection::Places{folder / "support", folder / "Recordings", folder / "config"},
         // No tool is asked: an answer must not outlive the test.
         .engineStatus =
             [] {
                 return std::make_unique<EngineStatusModel>(
                     [](SummaryEngine, std::function<void(EngineStatus)> completion) { completion(EngineStatus{}); },
                     nullptr);
             }},
        navigation);
    window.show();
    QApplication::processEvents();
    expectTheBarFollowsTheTheme(window, "menu-bar-settings");
}

} // namespace
} // namespace tovrin
