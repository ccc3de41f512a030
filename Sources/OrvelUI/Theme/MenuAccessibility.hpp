#pragma once

#include <vector>

class QAccessibleInterface;
class QMenu;
class QMenuBar;
class QWidget;

namespace tovrin {

// Every menu of the program as a screen reader meets it. Qt leaves popup windows out of the
// application's windows, so a menu and its items would never be heard: each menu is a popup
// menu inside the window of the control that opened it (a submenu inside its item), named by
// that control, and each of its entries a menu item named by its text, checkable with its
// checked state where it can be checked, focused while it is the current one. A shown menu
// holds the keyboard, so the control below it no longer says it does. A menu bar's entries
// are menu items that hold the keyboard only while the bar itself does (its arrows, after
// Escape from its menu), never while their menu is open, whose current entry holds it then.
// Main thread only.

// The description of `menu`, for the accessibility factory.
QAccessibleInterface* describeMenu(QMenu& menu);
// The description of `bar`, for the accessibility factory.
QAccessibleInterface* describeMenuBar(QMenuBar& bar);
// The menus opened from a control in `window`, or in a popover hanging from it, and shown now
// (not the submenus, which lie in their items), in the order they opened.
std::vector<QWidget*> menusShownOver(const QWidget* window);
// Follows menus as they show and hide, for the application: a menu that opens is announced,
// and once the last one closes the keyboard's place is announced again. Idempotent.
void followMenus();

} // namespace tovrin
