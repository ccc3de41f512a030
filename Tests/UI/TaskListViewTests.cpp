#include "OrvelUI/Recordings/TaskListView.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include <fstream>

#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelUI/Handoff/TaskPopover.hpp"
#include "OrvelUI/Recordings/ChangeRowView.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Handoff/TaskPopoverButton.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/FocusRingPixels.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

class TaskListViews : public ThemeSheetTest {
protected:
    TaskListViews() {
        std::filesystem::create_directories(library.root);
        model.defaults = &defaults;
    }

    void notes(const std::string& id, const std::string& title, Date created, const std::string& markdown,
               std::function<void(RecordingInfo&)> edit = {}) {
        RecordingInfo info;
        info.id = id;
        info.title = title;
        info.createdAt = created;
        info.duration = 600;
        info.videoFile = id + ".mp4";
        info.summary = RecordingInfo::Stage::done;
        if (edit) edit(info);
        std::filesystem::create_directories(library.root / id);
        library.save(info);
        std::ofstream(library.root / id / "summary.md", std::ios::binary) << markdown;
    }

    void sample() {
        notes("sync", "Weekly product sync", base,
              "## Tasks <!-- tasks -->\n- Send the revised launch plan to the docs team [12:34]\n"
              "- Book the room for the beta review [20:10]\n- Ask finance for the March numbers\n"
              "## Bugs <!-- bugs -->\n- The export button does nothing on the second click [31:02]\n",
              [](RecordingInfo& info) {
                  info.sourceBundleID = "org.example.tasklist.call"; // no icon anywhere: the tile
                  info.sentTasks["Book the room for the beta review"] = {
                      {"Linear", "Book the room", std::nullopt, std::nullopt, "tasks", std::nullopt}};
              });
        notes("review", "Design review", base - 26h, "## Tasks <!-- tasks -->\n- Redraw the empty state [4:05]\n");
        notes("standup", "Standup", base - 50h, "## Tasks <!-- tasks -->\n- Update the status page\n");
        model.reload();
    }

    static TaskListView* sized(TaskListView* view, int width) {
        view->setFixedWidth(width);
        const int height = view->heightForWidth(width);
        view->setFixedHeight(height > 0 ? height : view->sizeHint().height());
        return view;
    }

    TemporaryFolder folder;
    RecordingLibrary library{folder / "Recordings"};
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    UserDefaults defaults{folder / "defaults.json"};
    RecordingsModel model{library, settings, live, queue, queue};
    Date base = Date(std::chrono::seconds(1'750'000'000)); // Sun 15 Jun 2025, 15:06 UTC
};

TEST_F(TaskListViews, theFilterTabsKeepTheirPlacesAsTheCountsChange) {
    // Counts of as many digits: 11 and 18 pending, 10 and 17 completed; the tabs take the same room.
    std::optional<QRect> pending;
    std::optional<QRect> completed;
    for (const int open : {11, 18}) {
        SCOPED_TRACE(open);
        std::string markdown = "## Tasks <!-- tasks -->\n";
        for (int index = 0; index < open; ++index) markdown += "- Open task " + std::to_string(index) + "\n";
        for (int index = 0; index < open - 1; ++index) markdown += "- Done task " + std::to_string(index) + "\n";
        notes("sync", "Weekly product sync", base, markdown, [open](RecordingInfo& info) {
            for (int index = 0; index < open - 1; ++index) info.doneChanges.push_back("Done task " + std::to_string(index));
        });
        model.reload();
        ThemeSheet sheet(900);
        auto* view = sized(new TaskListView(model, queue), 640);
        sheet.add("tabs", view);
        sheet.show();
        QApplication::processEvents();
        ASSERT_TRUE(view->pendingTab() && view->completedTab());
        EXPECT_TRUE(view->pendingTab()->accessibleName().endsWith(QString::number(open)));
        EXPECT_TRUE(view->completedTab()->accessibleName().endsWith(QString::number(open - 1)));
        const QRect shownPending = view->pendingTab()->geometry();
        const QRect shownCompleted = view->completedTab()->geometry();
        if (pending) {
            EXPECT_EQ(shownPending, *pending);
            EXPECT_EQ(shownCompleted, *completed);
        }
        pending = shownPending;
        completed = shownCompleted;
    }
}

TEST_F(TaskListViews, collapsed) {
    sample();
    ThemeSheet sheet(900);
    auto* view = sized(new TaskListView(model, queue), 640);
    sheet.add("by recording", view);
    sheet.show();
    QApplication::processEvents();
    ASSERT_NE(view->showAllButton(), nullptr);
    expectGoldenInBothAppearances(sheet, "task-list-collapsed");
}

TEST_F(TaskListViews, expandedByDayWithAHoveredRow) {
    sample();
    defaults.set("tasks.grouping", "date");
    ThemeSheet sheet(900);
    auto* view = sized(new TaskListView(model, queue), 640);
    view->showAllButton()->click();
    sized(view, 640);
    sheet.add("by day, all", view);
    sheet.show();
    QApplication::processEvents();
    ASSERT_FALSE(view->rows().empty());
    QEnterEvent enter(QPointF(40, 10), QPointF(40, 10), QPointF(40, 10));
    QApplication::sendEvent(view->rows()[1], &enter);
    QApplication::sendEvent(view->rows()[1]->changeRow(), &enter);
    expectGoldenInBothAppearances(sheet, "task-list-expanded");
}

TEST_F(TaskListViews, emptyLibrary) {
    ThemeSheet sheet(900);
    auto* view = sized(new TaskListView(model, queue), 640);
    sheet.add("no tasks", view);
    sheet.show();
    EXPECT_EQ(view->emptyMessage(), "Tasks from your recordings show up here");
    EXPECT_EQ(view->pendingTab(), nullptr);
    EXPECT_EQ(view->groupButton(), nullptr);
    EXPECT_EQ(view->showAllButton(), nullptr);
    expectGoldenInBothAppearances(sheet, "task-list-empty");
}

TEST_F(TaskListViews, theTabsCountEveryTaskAndSwitchingCollapses) {
    sample();
    TaskListView view(model, queue);
    view.setFixedWidth(640);
    view.show();
    EXPECT_EQ(view.pendingTab()->accessibleName(), "Pending tasks 6");
    EXPECT_EQ(view.completedTab()->accessibleName(), "Completed tasks 0");
    EXPECT_TRUE(view.pendingTab()->isChecked());
    for (auto* tab : {view.pendingTab(), view.completedTab()}) {
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(tab);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->role(), QAccessible::PageTab) << "a filter of the list, not a check box";
        EXPECT_EQ(reader->state().selected, tab == view.pendingTab());
    }
    EXPECT_EQ(view.rows().size(), 4u); // two of the sync, one of the review, one of the standup
    view.showAllButton()->click();
    EXPECT_EQ(view.rows().size(), 6u);
    EXPECT_EQ(view.showAllButton()->text(), "Show Less");
    view.completedTab()->click();
    EXPECT_TRUE(view.completedTab()->isChecked());
    EXPECT_EQ(view.emptyMessage(), "Nothing done yet");
    view.pendingTab()->click();
    EXPECT_EQ(view.rows().size(), 4u);
    EXPECT_EQ(defaults.value("tasks.filter.done"), std::optional<Json>(false));
}

TEST_F(TaskListViews, theGroupMenuChecksTheGroupingAndAnUnknownOneChecksNeither) {
    sample();
    defaults.set("tasks.grouping", "weekday");
    TaskListView view(model, queue);
    EXPECT_EQ(view.groupButton()->text(), "By recording");
    EXPECT_EQ(view.groupButton()->toolTip(), "Group the tasks");
    // A screen reader hears the button by what it does and the grouping as its value, never
    // a bare "By recording" that names nothing.
    const auto heard = [&] { return QAccessible::queryAccessibleInterface(view.groupButton()); };
    EXPECT_EQ(heard()->role(), QAccessible::ComboBox);
    EXPECT_EQ(heard()->text(QAccessible::Name), "Group the tasks");
    EXPECT_EQ(heard()->text(QAccessible::Value), "By recording");
    auto menu = view.groupMenu();
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "By Recording");
    EXPECT_EQ(actions[1]->text(), "By Date");
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_FALSE(actions[1]->isChecked());
    actions[1]->trigger();
    EXPECT_EQ(defaults.value("tasks.grouping"), std::optional<Json>("date"));
    EXPECT_EQ(view.groupButton()->text(), "By date");
    EXPECT_EQ(heard()->text(QAccessible::Name), "Group the tasks");
    EXPECT_EQ(heard()->text(QAccessible::Value), "By date");
}

TEST_F(TaskListViews, tickingARowKeepsItForOneAndAHalfSeconds) {
    sample();
    TaskListView view(model, queue);
    view.setFixedWidth(640);
    view.show();
    ASSERT_NE(view.rows()[0]->changeRow()->check(), nullptr);
    view.rows()[0]->changeRow()->check()->click();
    QApplication::processEvents();
    ASSERT_EQ(view.rows().size(), 4u);
    EXPECT_TRUE(view.rows()[0]->entry().done);
    EXPECT_EQ(view.completedTab()->accessibleName(), "Completed tasks 1");
    queue.advanceBy(1500ms);
    QApplication::processEvents();
    ASSERT_EQ(view.rows().size(), 4u); // fading out
    auto* fading = dynamic_cast<QGraphicsOpacityEffect*>(view.rows()[0]->graphicsEffect());
    ASSERT_NE(fading, nullptr);
    queue.advanceBy(100ms);
    EXPECT_GT(fading->opacity(), 0.0);
    EXPECT_LT(fading->opacity(), 0.5); // easing out: most of the fade is done by half its time
    queue.advanceBy(100ms);
    QApplication::processEvents();
    ASSERT_FALSE(view.rows().empty());
    EXPECT_EQ(view.rows()[0]->entry().text, "Book the room for the beta review");
}

TEST_F(TaskListViews, theRowsControlsShowOverTheRowOrWhileItsPopoverIsOpen) {
    sample();
    TaskListView view(model, queue);
    view.setFixedWidth(640);
    view.show();
    QApplication::processEvents();
    HomeTaskRow* row = view.rows()[0];
    EXPECT_FALSE(row->showsControls());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->showsControls());
    EXPECT_TRUE(row->sendButton()->isVisible());
    EXPECT_TRUE(row->popoverButton()->isVisible());
    EXPECT_LT(row->popoverButton()->geometry().right(), row->sendButton()->geometry().left());
    EXPECT_EQ(row->sendButton()->toolTip(), "Send this task");

    // Without the keyring there is nothing to send with: no popover, no menu.
    row->popoverButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(row->popoverButton()->popover(), nullptr);
    EXPECT_EQ(view.sendMenu(row->entry()), nullptr);

    MemoryKeychain keychain;
    view.keychain = &keychain;
    row->popoverButton()->click();
    QApplication::processEvents();
    ASSERT_NE(row->popoverButton()->popover(), nullptr);
    EXPECT_NE(row->popoverButton()->popover()->findChild<TaskPopover*>(), nullptr);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_TRUE(row->showsControls()) << "the open popover keeps its button in view";

    // A change of the model that leaves the tasks as they were keeps the row and its popover.
    model.changed.emit();
    QApplication::processEvents();
    ASSERT_EQ(view.rows()[0], row);
    EXPECT_NE(row->popoverButton()->popover(), nullptr);

    row->popoverButton()->popover()->close();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(row->showsControls()) << "closed, with the pointer away";
}

// From a row's done box, Tab goes through each task row's done box, its time, its words and
// its two buttons, in that order, each named for a screen reader; the buttons show while the
// keyboard is on their row, and Space and Return do what a click does.
// The keyboard's ring on the Pending and Completed tabs goes round the whole tab, clear of its
// title and count, and leaves the selected one's underline in sight.
TEST_F(TaskListViews, theKeyboardsRingOnTheFilterTabsIsClearOfTheirText) {
    sample();
    KeyboardFocus::install();
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::light ? "light" : "dark");
        theme->appearance().setAppearanceOverride(appearance);
        TaskListView view(model, queue);
        sized(&view, 640);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        std::vector<QAbstractButton*> tabs;
        for (auto* button : view.findChildren<QAbstractButton*>()) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            if (accessible && accessible->role() == QAccessible::PageTab && button->isVisible()) tabs.push_back(button);
        }
        ASSERT_EQ(tabs.size(), 2u) << "Pending and Completed";
        for (QAbstractButton* tab : tabs) {
            SCOPED_TRACE(tab->accessibleName().toStdString());
            const RingAndText seen = ringAndText(view, *tab);
            ASSERT_TRUE(seen.shown && !seen.ring.isEmpty()) << "the ring shows";
            EXPECT_FALSE(seen.crosses) << "the ring crosses the text";
            EXPECT_TRUE(seen.footKept) << "the ring hides the selected tab's underline";
            EXPECT_GE(seen.text.left() - seen.ring.left(), 4) << "room before the title";
            EXPECT_GE(seen.ring.right() - seen.text.right(), 4) << "room after the count";
        }
    }
    theme->appearance().setAppearanceOverride(std::nullopt);
}

TEST_F(TaskListViews, tabGoesThroughEachTaskRowsNamedPartsAndTheKeysDoWhatAClickDoes) {
    sample();
    MemoryKeychain keychain;
    KeyboardFocus::install();
    TaskListView view(model, queue);
    view.keychain = &keychain;
    sized(&view, 640);
    view.show();
    QApplication::setActiveWindow(&view);
    QApplication::processEvents();
    ASSERT_GE(view.rows().size(), 2u);
    HomeTaskRow* first = view.rows()[0];
    HomeTaskRow* second = view.rows()[1];
    ASSERT_EQ(first->entry().text, "Send the revised launch plan to the docs team");

    std::vector<std::pair<QAccessible::Role, std::string>> reached;
    first->changeRow()->check()->setFocus(Qt::TabFocusReason);
    for (int press = 0; press < 6; ++press) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focused);
        reached.emplace_back(accessible->role(), accessible->text(QAccessible::Name).toStdString());
        if (press == 3) {
            EXPECT_TRUE(first->showsControls()) << "drawn while the keyboard is on the row";
            EXPECT_FALSE(second->showsControls());
            expectGoldenInBothAppearances(view, "task-list-keyboard-on-evidence");
        }
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focused, &tab);
        QApplication::processEvents();
    }
    const std::string text = first->entry().text;
    const std::vector<std::pair<QAccessible::Role, std::string>> expected = {
        {QAccessible::CheckBox, text},
        {QAccessible::Button, "Go to 12:34"},
        {QAccessible::Link, text},
        {QAccessible::Button, "Show the task’s evidence: " + text},
        {QAccessible::Button, "Send this task: " + text},
        {QAccessible::CheckBox, second->entry().text},
    };
    EXPECT_EQ(reached, expected);
    EXPECT_FALSE(first->showsControls()) << "the keyboard went on to the next row";
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(first->changeRow()->check())->state().checked);

    const auto key = [](QWidget* target, int code) {
        const QString typed = code == Qt::Key_Space ? QStringLiteral(" ") : QString();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, typed);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, typed);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    };
    // Space on the evidence button opens the task's popover.
    first->popoverButton()->setFocus(Qt::TabFocusReason);
    key(first->popoverButton(), Qt::Key_Space);
    ASSERT_NE(first->popoverButton()->popover(), nullptr) << "Space opens the popover";
    first->popoverButton()->popover()->close();
    QCoreApplication::sendPostedEvents();
    // Return on the words opens the recording at the task's moment.
    QWidget* words = nullptr;
    for (QWidget* part : first->changeRow()->findChildren<QWidget*>())
        if ((part->focusPolicy() & Qt::TabFocus) && part->accessibleName().toStdString() == text) words = part;
    ASSERT_TRUE(words);
    words->setFocus(Qt::TabFocusReason);
    key(words, Qt::Key_Return);
    ASSERT_TRUE(model.opened);
    EXPECT_EQ(model.opened->id, "sync");
    model.opened.reset();
    // Space on the done box ticks the task off.
    DoneCheck* check = first->changeRow()->check();
    check->setFocus(Qt::TabFocusReason);
    key(check, Qt::Key_Space);
    ASSERT_FALSE(view.rows().empty());
    EXPECT_TRUE(view.rows()[0]->entry().done) << "Space ticks the task off";
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(view.rows()[0]->changeRow()->check())->state().checked);
}

TEST_F(TaskListViews, twoTasksOfTheSameTextKeepTheirOwnPopover) {
    notes("sync", "Weekly product sync", base, "## Tasks <!-- tasks -->\n- Call Ana [1:00]\n- Call Ana [9:00]\n");
    model.reload();
    MemoryKeychain keychain;
    TaskListView view(model, queue);
    view.keychain = &keychain;
    view.setFixedWidth(640);
    view.show();
    QApplication::processEvents();
    ASSERT_EQ(view.rows().size(), 2u);
    ASSERT_EQ(view.rows()[0]->entry().key(), view.rows()[1]->entry().key());
    view.rows()[1]->popoverButton()->click();
    QApplication::processEvents();
    EXPECT_NE(view.rows()[1]->popoverButton()->popover(), nullptr);
    EXPECT_EQ(view.rows()[0]->popoverButton()->popover(), nullptr);
    EXPECT_FALSE(view.rows()[0]->showsControls());
    EXPECT_TRUE(view.rows()[1]->showsControls());
    view.rows()[1]->popoverButton()->popover()->close();
    QCoreApplication::sendPostedEvents();
}

TEST_F(TaskListViews, theSendMenuCarriesOnlyItsRowsTask) {
    sample();
    std::vector<std::string> copied;
    model.handoff.copyText = [&](const std::string& text) { copied.push_back(text); };
    MemoryKeychain keychain;
    TaskListView view(model, queue);
    view.keychain = &keychain;
    view.setFixedWidth(640);
    view.show();
    QApplication::processEvents();
    ASSERT_GE(view.rows().size(), 2u);
    const TaskEntry& second = view.rows()[1]->entry();
    auto menu = view.sendMenu(second);
    ASSERT_TRUE(menu);
    QAction* prompt = nullptr;
    std::function<void(QMenu*)> find = [&](QMenu* in) {
        for (QAction* action : in->actions()) {
            if (action->text().startsWith("Copy as Prompt")) prompt = action;
            if (action->menu()) find(action->menu());
        }
    };
    find(menu.get());
    ASSERT_NE(prompt, nullptr);
    prompt->trigger();
    QApplication::processEvents();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_NE(copied[0].find(second.text), std::string::npos);
    EXPECT_EQ(copied[0].find(view.rows()[0]->entry().text), std::string::npos) << "the other tasks stay out";
}

} // namespace
} // namespace tovrin
