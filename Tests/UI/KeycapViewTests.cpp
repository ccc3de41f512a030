#include "OrvelUI/Settings/KeycapViews.hpp"

#include <QFontMetricsF>

#include "OrvelCore/Platform/KeyCombo.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using KeycapViews = ThemeSheetTest;
using KeycapLayout::Size;

const KeyCombo recordScreen{.keyCode = 15, .control = true, .option = true, .command = true};

TEST_F(KeycapViews, theKeysAndRows) {
    ThemeSheet sheet(480);
    sheet.add("regular, joined", new KeycapRow(recordScreen.keyCaps(), Size::regular, true, false, nullptr));
    sheet.add("small, joined", new KeycapRow(recordScreen.keyCaps(), Size::small, true, false, nullptr));
    KeyCombo space{.keyCode = 49, .control = true, .shift = true};
    sheet.add("regular", new KeycapRow(space.keyCaps(), Size::regular, false, false, nullptr));
    sheet.add("muted", new KeycapRow(KeyCombo{.keyCode = 111}.keyCaps(), Size::small, false, true, nullptr));
    sheet.add("recording", new KeycapRow({{"Ctrl", "Control"}, {"…", ""}}, Size::regular, true, false, nullptr));
    expectGoldenInBothAppearances(sheet, "keycaps");
}

TEST_F(KeycapViews, sizesAndTheSpokenLabel) {
    KeycapView letter({"R", "R"}, Size::regular, false, nullptr);
    EXPECT_EQ(letter.sizeHint(), QSize(28, 30)) << "28 square plus 2 of lower edge";
    KeycapView small({"R", "R"}, Size::small, false, nullptr);
    EXPECT_EQ(small.sizeHint(), QSize(20, 22)) << "20 square plus 1.5 of lower edge, rounded up";

    KeycapView space({"Space", "Space"}, Size::regular, false, nullptr);
    const QFontMetricsF font(themeFont(12, FontStyle::Weight::medium));
    EXPECT_EQ(space.sizeHint().width(), std::max(28, int(std::ceil(font.horizontalAdvance("Space"))) + 16));

    KeycapRow row({{"Ctrl", "Control"}, {"…", ""}}, Size::regular, true, false, nullptr);
    EXPECT_EQ(row.accessibleName(), "Control");
    KeycapRow empty({}, Size::regular, true, false, nullptr);
    EXPECT_EQ(empty.accessibleName(), "");
    EXPECT_TRUE(empty.findChildren<KeycapView*>().isEmpty());
}

} // namespace
} // namespace tovrin
