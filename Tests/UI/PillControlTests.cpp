#include "OrvelUI/Theme/PillControls.hpp"

#include <QCheckBox>

#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using PillControls = ThemeSheetTest;

TEST_F(PillControls, sheet) {
    ThemeSheet sheet(620);
    auto* pressed = new PillButton("Continue", true, ControlSize::regular, nullptr);
    pressed->setDown(true);
    auto* quietPressed = new PillButton("Skip", false, ControlSize::regular, nullptr);
    quietPressed->setDown(true);
    auto* disabled = new PillButton("Continue", true, ControlSize::regular, nullptr);
    disabled->setEnabled(false);
    sheet.add("pill buttons", sheet.row({new PillButton("Continue", true, ControlSize::regular, nullptr), pressed,
                                         new PillButton("Skip", false, ControlSize::regular, nullptr), quietPressed,
                                         disabled}));
    sheet.add("large pill buttons", sheet.row({new PillButton("Get Started", true, ControlSize::large, nullptr),
                                               new PillButton("Not Now", false, ControlSize::large, nullptr)}));
    auto* menuDisabled = new PillMenu("Model", nullptr, nullptr);
    menuDisabled->setEnabled(false);
    sheet.add("pill labels and menus", sheet.row({new PillLabel("Choose…", false, nullptr), new PillLabel("Language", true, nullptr),
                                                  new PillMenu("Model", nullptr, nullptr), menuDisabled}));
    auto* row = new PillRow("Start at login", std::string("Tovrin opens when you log in."),
                            new TovrinSwitch("Start at login", nullptr), nullptr);
    row->setFixedWidth(380);
    sheet.add("pill row with detail", row);
    auto* plain = new PillRow("Dictation key", std::nullopt, new PillButton("right Ctrl", false, ControlSize::regular, nullptr), nullptr);
    plain->setFixedWidth(380);
    sheet.add("pill row", plain);
    auto* checklist = new LanguageChecklist({"en", "fr"}, nullptr, nullptr, {{"en"}, {"es", "fr"}, {"de", "it"}}, nullptr);
    sheet.add("language checklist", checklist);
    sheet.show();
    expectGoldenInBothAppearances(sheet, "pill-controls");
    checklist->setShowsMore(true);
    QApplication::processEvents();
    expectMatchesGolden(renderedImage(*checklist), "language-checklist-open-light");
}

TEST_F(PillControls, sizesFollowTheControlSize) {
    PillButton regular("Skip", false, ControlSize::regular, nullptr);
    PillButton large("Skip", false, ControlSize::large, nullptr);
    EXPECT_EQ(regular.sizeHint().height(), 28);
    EXPECT_EQ(large.sizeHint().height(), 36);
    EXPECT_EQ(large.sizeHint().width() - regular.sizeHint().width(), 2 * (22 - 12));
}

TEST_F(PillControls, aChecklistClickAsksTheOwnerAndKeepsTheTickUntilTheOwnerChangesIt) {
    std::vector<std::string> asked;
    LanguageChecklist checklist({"es"}, [&](const std::string& code) { asked.push_back(code); }, nullptr,
                                {{"es", "es"}, {"en"}, {"de"}}, nullptr);
    EXPECT_FALSE(checklist.showsMore());
    auto rows = checklist.rows();
    ASSERT_EQ(rows.size(), 3u); // the repeated code has two rows; "de" stays collapsed
    EXPECT_TRUE(rows[0]->isChecked());
    EXPECT_TRUE(rows[1]->isChecked());
    rows[0]->click();
    EXPECT_EQ(asked, std::vector<std::string>{"es"});
    EXPECT_TRUE(rows[0]->isChecked());
    checklist.setTicked({});
    QApplication::processEvents();
    rows = checklist.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0]->isChecked());
    checklist.setShowsMore(true);
    EXPECT_EQ(checklist.rows().size(), 4u);
}

TEST_F(PillControls, aMenuBuildsItsItemsFromItsContent) {
    PillMenu menu("Model", [](QMenu& items) {
        items.addAction("Small");
        items.addAction("Large");
    }, nullptr);
    const auto built = menu.buildMenu();
    ASSERT_EQ(built->actions().size(), 2);
    EXPECT_EQ(built->actions()[1]->text(), "Large");
    EXPECT_EQ(menu.sizeHint(), menu.minimumSizeHint());
}

} // namespace
} // namespace tovrin
