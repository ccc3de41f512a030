#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "OrvelUI/MenuBar/MenuPreview.hpp"

namespace tovrin {
namespace {

using Look = MenuBarContent::StatusLook;

MenuEntry row(std::string title) {
    return MenuEntry::item({.action = {MenuAction::Kind::none}, .title = std::move(title)});
}

QImage picture(const std::optional<QByteArray>& png) {
    EXPECT_TRUE(png);
    return png ? QImage::fromData(*png, "PNG") : QImage();
}

class MenuPreviewTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[6] = "tests";
    char* argv[1] = {name};
    QGuiApplication application{argc, argv};
};

TEST_F(MenuPreviewTest, aNarrowMenuIsWidenedAndItsCanvasHasTheMarginsAroundIt) {
    const std::vector<MenuEntry> one{row("Quit")};
    EXPECT_EQ(MenuPreview::menuWidth(one), 220);
    EXPECT_EQ(MenuPreview::menuHeight(one), 36);
    EXPECT_EQ(MenuPreview::menuWidth({}), 220);
    EXPECT_EQ(MenuPreview::menuHeight({}), 12);
    const QImage image = picture(MenuPreview::menuPicture(one, {}, std::nullopt, MenuPreview::Appearance::light));
    EXPECT_EQ(image.width(), 588) << "294 points at twice the size";
    EXPECT_EQ(image.height(), 210) << "105 points";
}

TEST_F(MenuPreviewTest, rowHeightsAndACheckMarksLeading) {
    MenuItemSpec subtitled{.title = "Dictate", .subtitle = "Hold right Ctrl"};
    const std::vector<MenuEntry> rows{MenuEntry::header("Recent"), MenuEntry::separator(), MenuEntry::item(subtitled)};
    EXPECT_EQ(MenuPreview::menuHeight(rows), 12 + 24 + 11 + 36);

    const std::string wide(60, 'W');
    const double plain = MenuPreview::menuWidth({row(wide)});
    ASSERT_GT(plain, 220);
    MenuItemSpec checked{.title = wide, .checked = true};
    EXPECT_EQ(MenuPreview::menuWidth({MenuEntry::item(checked)}), plain + 18);
}

TEST_F(MenuPreviewTest, anOpenTitleWithoutASubmenuDrawsTheMenuAlone) {
    MenuItemSpec parent{.title = "Audio"};
    parent.children = std::vector<MenuEntry>{row("Microphone"), row("A second row"), row("A third"), row("A fourth"),
                                             row("A fifth"), row("A sixth")};
    const std::vector<MenuEntry> entries{row("Record Screen"), MenuEntry::item(parent)};
    const auto alone = picture(MenuPreview::menuPicture(entries, {}, std::nullopt, MenuPreview::Appearance::dark));
    const auto unknown = picture(MenuPreview::menuPicture(entries, {}, "Record Screen", MenuPreview::Appearance::dark));
    EXPECT_EQ(unknown.size(), alone.size()) << "a row without children opens nothing";
    const auto open = picture(MenuPreview::menuPicture(entries, {}, "Audio", MenuPreview::Appearance::dark));
    // The submenu starts 4 points left of the parent's right edge, level with its row (24
    // points down), and is taller than the parent: the canvas grows both ways.
    EXPECT_EQ(open.width(), static_cast<int>((220 + 30 + 220 + 40) * 2));
    EXPECT_EQ(open.height(), static_cast<int>((24 + 29 + 12 + 6 * 24 + 40) * 2));
}

TEST_F(MenuPreviewTest, keyTexts) {
    struct Case {
        const char* name;
        MenuItemSpec menuRow;
        std::string text;
    };
    const Case cases[] = {
        {"a key with the three modifiers", {.key = "s"}, "Ctrl+Alt+Super+S"},
        {"Ctrl alone keeps a comma", {.key = ",", .commandOnly = true}, "Ctrl+,"},
        {"a shortcut value wins", {.key = "s", .combo = KeyCombo{.keyCode = 15, .control = true, .option = true, .command = true}},
         "Ctrl+Alt+Super+R"},
        {"no key", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuPreview::keyText(c.menuRow), c.text);
    }
}

TEST_F(MenuPreviewTest, aStripIsFortyPointsHighWithTwentyEightPointsAroundEachItem) {
    const std::vector<Look> idle{{Look::Kind::idle, ""}};
    const QImage one = picture(MenuPreview::stripPicture(idle, MenuPreview::Appearance::light));
    EXPECT_EQ(one.height(), 80);
    EXPECT_EQ(one.width(), (28 * 2 + 17 + 16) * 2) << "the mark is 17 points wide and has no text";
    const QImage alert = picture(MenuPreview::stripPicture({{Look::Kind::alert, ""}}, MenuPreview::Appearance::light));
    EXPECT_EQ(alert.width(), (28 * 2 + 17 + 4 + 11 + 16) * 2) << "the mark, a gap and the triangle";
    // No highlight pill: the pixel where the highlighted item's pill would be is the bar's.
    EXPECT_EQ(one.pixelColor(28 * 2 + 2, 40).rgb(), one.pixelColor(2, 40).rgb());
}

TEST_F(MenuPreviewTest, theDarkPaletteAndDesktop) {
    const QImage light = picture(MenuPreview::menuPicture({row("Quit")}, {}, std::nullopt, MenuPreview::Appearance::light));
    const QImage dark = picture(MenuPreview::menuPicture({row("Quit")}, {}, std::nullopt, MenuPreview::Appearance::dark));
    EXPECT_EQ(light.pixelColor(4, 200).rgb(), QColor::fromRgbF(0.78f, 0.81f, 0.86f).rgb());
    EXPECT_EQ(dark.pixelColor(4, 200).rgb(), QColor::fromRgbF(0.17f, 0.19f, 0.24f).rgb());
    EXPECT_EQ(dark.pixelColor(4, 4).rgb(), QColor::fromRgbF(0.10f, 0.105f, 0.12f).rgb()) << "the bar";
}

} // namespace
} // namespace tovrin
