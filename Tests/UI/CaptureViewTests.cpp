#include "OrvelUI/Capture/CaptureViews.hpp"
#include "OrvelUI/Capture/QtRecordingSourcePicker.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/FakeScreenSource.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using CaptureViews = ThemeSheetTest;

ShareableContent desktop() {
    return {{{1, "Built-in Display", {0, 0, 1280, 800}, true}, {2, "", {1280, 0, 1920, 1080}, false}},
            {{10, "Inbox — Thunderbird", {100, "thunderbird", "Thunderbird"}, {0, 0, 900, 700}, true, 0},
             {11, "", {101, "xterm", "XTerm"}, {50, 50, 600, 400}, true, 0},
             {12, "Weekly sync - Meet", {102, "firefox", "Firefox"}, {200, 100, 1000, 700}, true, 0}}};
}

TEST_F(CaptureViews, sheet) {
    ThemeSheet sheet(640);
    auto* screen = new RecordingProblemBanner(RecordingPermissionProblem::screenRecording, nullptr, nullptr);
    screen->setFixedWidth(420);
    auto* microphone = new RecordingProblemBanner(RecordingPermissionProblem::microphone, nullptr, nullptr);
    microphone->setFixedWidth(420);
    sheet.add("problem: screen", screen);
    sheet.add("problem: microphone", microphone);
    sheet.add("source ended", new SourceEndedNote("Firefox", nullptr));
    auto* partial = new PartialRecordingNote({{CaptureIssue::Kind::videoStalled, 61, std::nullopt},
                                              {CaptureIssue::Kind::audioStalled, 125, "no sound buffers for 3 s"},
                                              {CaptureIssue::Kind::sourceLost, 754, std::nullopt}},
                                             nullptr);
    partial->setFixedWidth(420);
    sheet.add("partial recording", partial);
    auto* recovered = new PartialRecordingNote(
        {{CaptureIssue::Kind::recovered, 25, std::string(CaptureIssue::diskFullAtStop)}}, nullptr);
    recovered->setFixedWidth(420);
    sheet.add("recovered after a full disk", recovered);
    expectGoldenInBothAppearances(sheet, "capture-views");
}

// The longest line of the note, in Spanish.
TEST_F(CaptureViews, aRecoveryAfterAFullDiskInSpanish) {
    useInterfaceLanguage("es");
    PartialRecordingNote note({{CaptureIssue::Kind::recovered, 25, std::string(CaptureIssue::diskFullAtStop)}}, nullptr);
    note.setFixedWidth(420);
    expectGoldenInBothAppearances(note, "partial-recording-full-disk-es");
    useInterfaceLanguage("en");
}

TEST_F(CaptureViews, theProblemBannersFixButtonRunsItsAction) {
    int fixes = 0;
    RecordingProblemBanner banner(RecordingPermissionProblem::microphone, [&] { ++fixes; }, nullptr);
    auto* button = banner.findChild<QAbstractButton*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "Fix…");
    button->click();
    EXPECT_EQ(fixes, 1);
    RecordingProblemBanner withoutAction(RecordingPermissionProblem::microphone, nullptr, nullptr);
    withoutAction.findChild<QAbstractButton*>()->click(); // does nothing, and does not crash
}

TEST_F(CaptureViews, thePickerWindow) {
    FakeScreenSource screens;
    screens.setContent(desktop());
    QtRecordingSourcePicker picker(screens);
    picker.present(false, nullptr, nullptr);
    ASSERT_TRUE(picker.window());
    // The shown list's scroll area settles its bar in the event loop, as on a desktop.
    QApplication::processEvents();
    expectGoldenInBothAppearances(*picker.window(), "recording-source-picker");
}

TEST_F(CaptureViews, thePickerHandsOverTheChosenWindow) {
    FakeScreenSource screens;
    screens.setContent(desktop());
    QtRecordingSourcePicker picker(screens);
    std::optional<CaptureFilter> picked;
    int ended = 0;
    picker.present(true, [&](const CaptureFilter& filter) { picked = filter; }, [&] { ++ended; });
    ASSERT_TRUE(picker.window());
    SourceList* list = picker.window()->list();
    // Windows only: a header, then the windows from the top of the stack down.
    ASSERT_EQ(list->lines().size(), 4u);
    EXPECT_EQ(list->lines()[1].text, "Weekly sync - Meet — Firefox");
    EXPECT_EQ(picker.window()->recordButton()->text(), "Record Window");
    list->setCurrentLine(0); // the header: the keyboard passes over it
    EXPECT_EQ(list->currentChoice(), 0u);
    list->setCurrentLine(2);
    picker.window()->recordButton()->click();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->style, CaptureFilter::Style::window);
    EXPECT_EQ(picked->includedWindows.at(0).id, 11u);
    EXPECT_TRUE(picked->picked);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(picker.onPick);
}

// The keyboard in the list: the arrows move the current choice past the headers, the current
// row alone says it holds the keyboard (a screen reader hears it as a list item by its name)
// while the list has it, and no longer once Tab has gone on; Return records it.
TEST_F(CaptureViews, theKeyboardMovesThroughThePickersChoicesAndOneOfThemHoldsIt) {
    FakeScreenSource screens;
    screens.setContent(desktop());
    QtRecordingSourcePicker picker(screens);
    std::optional<CaptureFilter> picked;
    picker.present(
        false, [&](const CaptureFilter& filter) { picked = filter; }, nullptr);
    ASSERT_TRUE(picker.window());
    picker.window()->activateWindow();
    SourceList* list = picker.window()->list();
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const auto press = [&](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list, &down);
        QApplication::processEvents();
    };
    const auto focused = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->state().focused; };
    ASSERT_TRUE(list->hasFocus());
    press(Qt::Key_Down);
    press(Qt::Key_Down); // past "Windows"
    QWidget* row = list->currentRow();
    ASSERT_TRUE(row);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(heard->role(), QAccessible::ListItem);
    EXPECT_EQ(heard->text(QAccessible::Name), "Weekly sync - Meet — Firefox");
    EXPECT_TRUE(focused(row));
    EXPECT_FALSE(focused(list)) << "the row says it has the keyboard, not its list";
    EXPECT_EQ(picker.window()->recordButton()->text(), "Record Window");

    picker.window()->recordButton()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(focused(row)) << "the current row no longer holds the keyboard";
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(row)->state().selected) << "but is still the one chosen";

    list->setFocus(Qt::BacktabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->includedWindows.at(0).id, 12u);
}

TEST_F(CaptureViews, closingThePickerEndsWithoutAPick) {
    FakeScreenSource screens;
    screens.setContent(desktop());
    QtRecordingSourcePicker picker(screens);
    int picks = 0;
    int ended = 0;
    picker.present(false, [&](const CaptureFilter&) { ++picks; }, [&] { ++ended; });
    picker.window()->reject();
    EXPECT_EQ(ended, 1);
    // A second request while one is open ends the first.
    picker.present(false, [&](const CaptureFilter&) { ++picks; }, [&] { ++ended; });
    picker.present(false, [&](const CaptureFilter&) { ++picks; }, [&] { ++ended; });
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(picker.window()->recordButton()->text(), "Record Display");
}

} // namespace
} // namespace tovrin
