#pragma once

#include <functional>
#include <map>

#include <QMenu>
#include <QMenuBar>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/MenuBar/MainMenu.hpp"

class QAction;
class QLayout;

namespace tovrin {

// A window's menu bar, drawn from the shared `MainMenu`. Items are enabled from the menu
// state each time one of its menus opens and at every state change, so a disabled item's
// shortcut cannot fire. The items aimed at the application, the window or the focused
// widget are carried out here. The bar and its menus wear the theme's colours and follow its
// appearance. Main thread only.
class MainMenuBar final : public QMenuBar {
public:
    MainMenuBar(MainMenu& menu, MenuBarController& menuBar, std::function<void()> quit, QWidget* window);

    // The item's action in the bar, for tests.
    QAction* actionFor(MainMenu::Action action) const;

    static QKeySequence keySequence(const MainMenu::Shortcut& shortcut);

    // The program's one main menu, which every window of the running program shows at its top.
    // Made once by the composition root; none in design runs and tests, whose windows keep the
    // sizes they are drawn at.
    static void install(MainMenu* menu, MenuBarController* menuBar, std::function<void()> quit);
    static bool isInstalled();
    // Puts the installed menu's bar at the top of `window` (whose layout is `layout`) and returns
    // its height, by which the window grows; 0 without an installed menu.
    static int attach(QWidget& window, QLayout& layout);

protected:
    bool event(QEvent* event) override;

private:
    void validate();
    void restyle();
    void run(MainMenu::Action action);

    MainMenu& m_menu;
    std::function<void()> m_quit;
    QWidget* m_window;
    std::map<MainMenu::Action, QAction*> m_actions;
    Connection m_changed;
};

} // namespace tovrin
