// The toolkit's own parts that no view draws (menus, drop-down lists, scroll bars) and the
// labels inside buttons, in both appearances.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include "OrvelUI/Handoff/ShareButton.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using ThemeApplication = ThemeSheetTest;

TEST_F(ThemeApplication, menusDropDownsAndScrollBarsWearTheAppearanceAndFollowItsChange) {
    QMenu menu;
    menu.addAction("Show in File Manager");
    menu.addAction("Move to Trash");
    QComboBox dropDown;
    dropDown.addItems({"Right Ctrl", "Right Alt"});
    QScrollBar bar(Qt::Vertical);
    for (const auto appearance : {Appearance::dark, Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        theme->appearance().setAppearanceOverride(appearance);
        const QColor page = themeColor(Theme::page);
        const QColor ink = themeColor(Theme::ink);
        EXPECT_EQ(menu.palette().color(QPalette::Window), page);
        EXPECT_EQ(menu.palette().color(QPalette::WindowText), ink);
        EXPECT_EQ(dropDown.view()->palette().color(QPalette::Base), themeColor(Theme::surface));
        EXPECT_EQ(dropDown.view()->palette().color(QPalette::Text), ink);
        EXPECT_EQ(bar.palette().color(QPalette::Window), page);
    }
    theme->appearance().setAppearanceOverride(std::nullopt);
}

TEST_F(ThemeApplication, aMenuInBothAppearances) {
    QMenu menu;
    menu.addAction("Show in File Manager");
    menu.addAction("Copy Transcript");
    menu.addSeparator();
    menu.addAction("Move to Trash");
    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    expectGoldenInBothAppearances(menu, "theme-menu");
}

TEST_F(ThemeApplication, theLabelsOfTheShareSuggestionTakeTheInkOfTheAppearance) {
    ShareSuggestionBar bar({"Ana Ruiz", "Ben Ode"}, [] {}, [] {});
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        theme->appearance().setAppearanceOverride(appearance);
        const auto labels = bar.shareButton()->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2u);
        // Inside a button a label draws in its foreground role, the button's text colour.
        EXPECT_EQ(labels[0]->palette().color(labels[0]->foregroundRole()), themeColor(Theme::secondaryInk));
        EXPECT_EQ(labels[1]->palette().color(labels[1]->foregroundRole()), themeColor(Theme::ink));
    }
    theme->appearance().setAppearanceOverride(std::nullopt);
}

} // namespace
} // namespace tovrin
