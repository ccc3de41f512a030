#include "OrvelUI/Recordings/NotesAreaControls.hpp"

#include <QAccessible>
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

// The picker is heard by its job, a drop-down called "Template", with the template the notes
// stand for as its value; its title alone ("Automatic") would name nothing.
TEST_F(NotesAreaControls, theTemplatePickerIsHeardAsADropDownNamedByItsJob) {
    const struct {
        const char* what;
        std::optional<NoteTemplate::ID> current;
        QString value;
    } cases[] = {{"automatic", std::nullopt, "Automatic"}, {"a template", NoteTemplate::ID::review, "App or design review"}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        TemplatePickerButton picker(each.current, std::nullopt, {}, {});
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&picker);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->role(), QAccessible::ComboBox);
        EXPECT_EQ(heard->text(QAccessible::Name), "Template");
        EXPECT_EQ(heard->text(QAccessible::Value), each.value);
    }
}

} // namespace
} // namespace tovrin
