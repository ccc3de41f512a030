#include "OrvelUI/Theme/PillControls.hpp"

#include <QAccessible>
#include <QCheckBox>
#include <QKeyEvent>
#include <QTest>

#include <cmath>

#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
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

void press(QWidget& widget, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &up);
    QApplication::processEvents();
}

// The checklist is one stop of the keyboard: the arrows and End move its current row over the
// languages and the group, Space asks the owner for the current language's tick or opens the
// group; a screen reader hears a list of check boxes by their languages, their ticks and which
// one has the keyboard.
TEST_F(PillControls, theChecklistIsOneKeyboardStopWhoseKeysMoveAndTickTheCurrentRow) {
    KeyboardFocus::install();
    std::vector<std::string> asked;
    LanguageChecklist checklist({"fr"}, [&](const std::string& code) { asked.push_back(code); }, nullptr,
                                {{"en"}, {"es", "fr"}, {"de", "it"}}, nullptr);
    checklist.show();
    checklist.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&checklist));
    checklist.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(checklist.hasFocus());
    for (QAbstractButton* row : checklist.keyboardRows())
        EXPECT_EQ(row->focusPolicy(), Qt::NoFocus) << row->text().toStdString() << " is a stop of its own";
    const auto current = [&] { return checklist.currentRow() ? checklist.currentRow()->text().toStdString() : "none"; };
    EXPECT_EQ(current(), "English");

    press(checklist, Qt::Key_Down);
    press(checklist, Qt::Key_Down);
    EXPECT_EQ(current(), "French") << "the divider is passed over";
    EXPECT_TRUE(checklist.ringsRow(checklist.currentRow())) << "the keyboard's row wears the ring";
    EXPECT_FALSE(checklist.ringsRow(checklist.keyboardRows().front()));
    press(checklist, Qt::Key_Space);
    EXPECT_EQ(asked, std::vector<std::string>{"fr"});
    EXPECT_TRUE(checklist.currentRow()->isChecked()) << "the owner decides the tick";
    checklist.setTicked({});
    EXPECT_FALSE(checklist.currentRow()->isChecked());
    EXPECT_EQ(current(), "French") << "a tick keeps the current row";

    press(checklist, Qt::Key_End);
    EXPECT_EQ(current(), "More Languages");
    press(checklist, Qt::Key_Space);
    EXPECT_TRUE(checklist.showsMore());
    EXPECT_EQ(current(), "More Languages") << "the group stays current once open";
    press(checklist, Qt::Key_Down);
    EXPECT_EQ(current(), "German");
    EXPECT_TRUE(checklist.hasFocus()) << "the keyboard stays on the list while its rows are made again";

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&checklist);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_FALSE(list->state().focused) << "the current row has the keyboard, not the list";
    ASSERT_EQ(list->childCount(), 6);
    const struct {
        int child;
        QAccessible::Role role;
        const char* name;
        bool focused;
    } heard[] = {{0, QAccessible::CheckBox, "English", false},
                 {2, QAccessible::CheckBox, "French", false},
                 {3, QAccessible::Button, "More Languages", false},
                 {4, QAccessible::CheckBox, "German", true}};
    for (const auto& h : heard) {
        SCOPED_TRACE(h.name);
        QAccessibleInterface* row = list->child(h.child);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->role(), h.role);
        EXPECT_EQ(row->text(QAccessible::Name).toStdString(), h.name);
        EXPECT_EQ(row->state().focused, h.focused);
        EXPECT_EQ(row->parent(), list);
        EXPECT_EQ(list->indexOfChild(row), h.child);
        EXPECT_EQ(row->state().checkable, h.role == QAccessible::CheckBox);
    }
    checklist.setTicked({"en"});
    EXPECT_TRUE(list->child(0)->state().checked);
    EXPECT_FALSE(list->child(2)->state().checked);
    EXPECT_TRUE(list->child(3)->state().expanded);
}

// An unticked box shows its edge on the card of either appearance: a pixel of the box stands out
// from the list's background by at least 3:1, as a control's edge must.
TEST_F(PillControls, anUntickedBoxShowsItsBorderInBothAppearances) {
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::light ? "light" : "dark");
        theme->appearance().setAppearanceOverride(appearance);
        QWidget card;
        card.setAutoFillBackground(true);
        QPalette palette = card.palette();
        palette.setColor(QPalette::Window, themeColor(Theme::surface)); // the list lies on a row card
        card.setPalette(palette);
        auto* checklist = new LanguageChecklist({}, nullptr, nullptr, {{}, {"en", "fr"}, {}}, &card);
        card.resize(checklist->size());
        card.show();
        QApplication::processEvents();
        const QImage image = renderedImage(card);
        QCheckBox* row = checklist->rows().at(1);
        const QRect place(row->mapTo(&card, QPoint(0, 0)), row->size());
        const QColor background = image.pixelColor(place.right() - 2, place.center().y());
        const LeadingBox box = leadingBox(image, place, background);
        ASSERT_LT(box.width, 24) << "the box stands apart from the name";
        EXPECT_GE(box.strongest, 3.0) << "the box's edge against " << background.name().toStdString();
    }
    theme->appearance().setAppearanceOverride(std::nullopt);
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
