#pragma once

#include <QPalette>

#include <filesystem>
#include <optional>
#include <string>

class QMessageBox;
class QWidget;

namespace tovrin {

// The theme's colours for the toolkit's own widgets (menus, message boxes, dialogs and their
// buttons and fields), under the current appearance: the page behind, the raised surface
// under fields and buttons, the ink on both, the selection fill.
QPalette themePalette();
// The same for menus, whose current item wears the menu highlight rather than the selection
// fill, so that the keyboard's place in a menu shows in both appearances.
QPalette themeMenuPalette();

// Dresses a window the toolkit draws itself (a message box, a dialog) in `themePalette` and
// keeps it so while the appearance changes. A window of its own takes no palette from the
// window it opens over, so each needs this.
void wearTheme(QWidget& window);

// Dresses an alert as the program's own, beyond `wearTheme`: the program's icon in place of
// the toolkit's warning sign, its question as a heading over the details, and wide enough that
// a window manager shows the whole of its title beside its buttons. Call it once its title,
// texts and buttons are set. A `critical` alert's icon carries a small warning sign in its
// corner.
void wearAlertTheme(QMessageBox& box, bool critical = false);

// Asks where to save a file, offering `suggestedName`, in a dialog wearing the theme; nothing
// when the user cancels.
std::optional<std::filesystem::path> askForSaveFile(QWidget* parent, const std::string& suggestedName);

} // namespace tovrin
