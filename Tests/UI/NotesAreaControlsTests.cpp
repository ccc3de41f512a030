#include "OrvelUI/Recordings/NotesAreaControls.hpp"

#include <QMenu>

#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using NotesAreaControls = ThemeSheetTest;

TEST_F(NotesAreaControls, sheet) {
    ThemeSheet sheet(640);
    sheet.add("older", new OlderNotesView([] {}));
    sheet.add("templates", sheet.row({new TemplatePickerButton(std::nullopt, std::nullopt, {}, {}),
                                      new TemplatePickerButton(NoteTemplate::ID::walkthrough, "walkthrough", {}, {})}));
    sheet.add("pick boxes", sheet.row({new PickBox(false), new PickBox(true)}));
    sheet.show();
    expectGoldenInBothAppearances(sheet, "notes-area-controls");
}

TEST_F(NotesAreaControls, pickingATemplateReportsItsValueEvenWhenAlreadyChecked) {
    std::vector<std::optional<std::string>> picked;
    TemplatePickerButton picker(NoteTemplate::ID::review, "review", {}, [&](auto value) { picked.push_back(value); });
    auto menu = picker.buildMenu();
    const auto actions = menu->actions();
    QAction* review = nullptr;
    QAction* automatic = nullptr;
    for (QAction* action : actions) {
        if (action->text() == "App or design review") review = action;
        if (action->text() == "Automatic") automatic = action;
    }
    ASSERT_TRUE(review && automatic);
    EXPECT_TRUE(review->isChecked());
    review->trigger();
    automatic->trigger();
    EXPECT_EQ(picked, (std::vector<std::optional<std::string>>{"review", std::nullopt}));
}

} // namespace
} // namespace tovrin
