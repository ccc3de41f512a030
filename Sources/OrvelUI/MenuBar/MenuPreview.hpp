#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QColor>

#include "OrvelCore/MenuBar/MenuBarContent.hpp"
#include "OrvelCore/MenuBar/MenuBarState.hpp"

namespace tovrin {

// Pictures of the status menu for the design loop: a menu bar with the highlighted status
// item, the menu panel and one open submenu, or a strip of status items. Every panel, row,
// check mark, shortcut and arrow is painted here with fixed metrics and a fixed palette per
// appearance; the pictures are PNG data at twice their size in points. Main thread only,
// with a QGuiApplication.
namespace MenuPreview {

enum class Appearance { light, dark };

struct Colors {
    QColor primary;    // titles and check marks of enabled rows
    QColor secondary;  // subtitles, shortcuts, submenu arrows
    QColor header;     // section headers
    QColor disabled;   // title, check mark and subtitle of disabled rows
    QColor background; // the panel
    QColor border;     // the panel's outline
    QColor bar;        // the menu bar
    QColor barText;    // the status item's template images and text
    QColor hover;      // the pill behind the highlighted status item
    QColor separator;
    QColor desktop;    // behind the menu
    QColor accent;     // behind the row whose submenu is open
};
Colors colors(Appearance appearance);

std::optional<QByteArray> menuPicture(const std::vector<MenuEntry>& entries, const MenuBarContent::StatusLook& look,
                                      const std::optional<std::string>& openSubmenu, Appearance appearance);
std::optional<QByteArray> stripPicture(const std::vector<MenuBarContent::StatusLook>& looks, Appearance appearance);

// The size of a menu panel in points (its submenus not counted).
double menuWidth(const std::vector<MenuEntry>& entries);
double menuHeight(const std::vector<MenuEntry>& entries);

// A row's shortcut as drawn: the combination's display, or Ctrl (with Alt and Super unless
// the row's key is Ctrl alone) and the key in upper case; empty without one.
std::string keyText(const MenuItemSpec& menuRow);

} // namespace MenuPreview
} // namespace tovrin
