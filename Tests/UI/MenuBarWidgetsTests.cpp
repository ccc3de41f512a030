#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>

#include "OrvelUI/App/TrayIcon.hpp"
#include "OrvelUI/MenuBar/MainMenuBar.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/FakeStatusItem.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

class MenuBarWidgets : public ::testing::Test {
protected:
    int argc = 1;
    char name[6] = "tests";
    char* argv[1] = {name};
    QApplication application{argc, argv};
    ManualMainQueue queue;
    FakeStatusItem item;
    FakeAppAccess access;
    UpdateStatus updates;
    MenuBarController menuBar{{.mainQueue = queue, .clock = queue, .statusItem = item, .access = access,
                               .updates = updates}};
};

TEST_F(MenuBarWidgets, aWindowsRecordItemsFollowTheStateAndADisabledOneCannotFire) {
    int toggles = 0;
    menuBar.onToggleRecording = [&] { ++toggles; };
    MainMenu menu({.menuBar = menuBar, .access = access, .siteRoot = ""});
    QMainWindow window;
    auto* bar = new MainMenuBar(menu, menuBar, [] {}, &window);
    window.setMenuBar(bar);
    QAction* record = bar->actionFor(MainMenu::Action::newRecording);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(bar->actionFor(MainMenu::Action::pickAndRecord)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    EXPECT_EQ(bar->actionFor(MainMenu::Action::recordAudio)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    EXPECT_EQ(bar->actionFor(MainMenu::Action::toggleFullScreen)->shortcut(), QKeySequence(Qt::Key_F11));

    EXPECT_FALSE(record->isEnabled());
    record->trigger();
    EXPECT_EQ(toggles, 0);
    menuBar.update([](MenuBarState& state) { state.recordingAvailable = true; });
    EXPECT_TRUE(record->isEnabled()) << "enabled at the state change, before any menu opens";
    record->trigger();
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(bar->actionFor(MainMenu::Action::openGuide)->isEnabled()) << "no site in this build";
}

TEST_F(MenuBarWidgets, theTraysRowsJoinSubtitlesAndAParentRowOnlyOpensItsSubmenu) {
    TrayIcon tray;
    std::vector<MenuAction> clicked;
    tray.setEvents({.clicked = [&](const MenuAction& action) { clicked.push_back(action); }});
    MenuItemSpec recent{.action = {MenuAction::Kind::open, "1"}, .title = "Standup", .subtitle = "Waiting · 9:31 AM"};
    recent.children = std::vector<MenuEntry>{MenuEntry::item({.action = {MenuAction::Kind::open, "1"}, .title = "Open"})};
    tray.setMenu({MenuEntry::header("Recent"), MenuEntry::item(recent), MenuEntry::separator(),
                  MenuEntry::item({.action = {MenuAction::Kind::quit}, .title = "Quit Tovrin", .key = "q",
                                   .commandOnly = true})});
    QMenu* menu = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* candidate = qobject_cast<QMenu*>(widget); candidate && candidate->actions().size() == 4) menu = candidate;
    ASSERT_TRUE(menu);
    const auto actions = menu->actions();
    EXPECT_EQ(actions[0]->text(), "Recent");
    EXPECT_FALSE(actions[0]->isEnabled()) << "a header is a disabled row";
    EXPECT_EQ(actions[1]->text().toStdString(), "Standup — Waiting · 9:31 AM");
    ASSERT_TRUE(actions[1]->menu());
    actions[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(clicked.empty()) << "the parent row performs nothing";
    actions[1]->menu()->actions().front()->trigger();
    actions[3]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, (std::vector<MenuAction>{{MenuAction::Kind::open, "1"}, {MenuAction::Kind::quit}}));
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST_F(MenuBarWidgets, aClickThatRebuildsTheMenuRunsAfterTheItemIsDone) {
    TrayIcon tray;
    int clicks = 0;
    const std::vector<MenuEntry> rows{MenuEntry::item({.action = {MenuAction::Kind::record}, .title = "Record Screen"})};
    tray.setEvents({.clicked = [&](const MenuAction&) {
        ++clicks;
        tray.setMenu(rows); // as a recording that starts while the menu is open does
    }});
    tray.setMenu(rows);
    QMenu* menu = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* candidate = qobject_cast<QMenu*>(widget); candidate && candidate->actions().size() == 1) menu = candidate;
    ASSERT_TRUE(menu);
    menu->actions().front()->trigger();
    EXPECT_EQ(clicks, 0) << "not while the item delivers its click";
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

TEST_F(MenuBarWidgets, shortcutsOfRows) {
    struct Case {
        const char* name;
        MenuItemSpec menuRow;
        QKeySequence expected;
    };
    const Case cases[] = {
        {"a combination", {.combo = KeyCombo{.keyCode = 15, .control = true, .option = true, .command = true}},
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_R)},
        {"a function key", {.combo = KeyCombo{.keyCode = 111, .shift = true}}, QKeySequence(Qt::SHIFT | Qt::Key_F12)},
        {"a combination wins over the key", {.key = "o", .combo = KeyCombo{.keyCode = 13, .control = true}},
         QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"a key outside the table falls back to the row's key",
         {.key = "s", .combo = KeyCombo{.keyCode = 51, .command = true}}, QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_S)},
        {"Ctrl alone", {.key = ",", .commandOnly = true}, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"no key", {}, QKeySequence()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrayIcon::shortcut(c.menuRow), c.expected);
    }
}

} // namespace
} // namespace tovrin
