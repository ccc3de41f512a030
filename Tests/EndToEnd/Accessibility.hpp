// Finding and pressing the application's controls through the accessibility bus, as a screen
// reader does, so that a test needs no screen coordinates.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include <atspi/atspi.h>

namespace tovrin {

// The first object under `node` (depth first) with `role` whose name starts with `name`, as a
// new reference, or null.
AtspiAccessible* findAccessible(AtspiRole role, const std::string& name, AtspiAccessible* node, int depth = 0);

// The same search over every application on the desktop.
AtspiAccessible* findOnDesktop(AtspiRole role, const std::string& name);

// The first object on the desktop (depth first) for which `matches` holds, as a new reference,
// or null.
AtspiAccessible* findOnDesktopWhere(const std::function<bool(AtspiAccessible*)>& matches);

// The same search under `node` alone (one application, one window).
AtspiAccessible* findAccessibleWhere(AtspiAccessible* node, const std::function<bool(AtspiAccessible*)>& matches);

// The first object on the desktop whose name holds `part`, as a new reference, or null.
AtspiAccessible* findNameHolding(const std::string& part);

// The first accessible text on the desktop whose contents hold `part`, as a new reference, and
// the character offset where `part` begins; null and -1 when none does.
std::pair<AtspiAccessible*, int> findTextHolding(const std::string& part);

// Runs the first action of `object` (a button's press); false when it has none or it failed.
bool pressAccessible(AtspiAccessible* object);

// Presses the push button named `name`; false when none shows.
bool pressButton(const std::string& name);

// The text an AT-SPI call handed over, freed; "" for none.
std::string takeText(gchar* text);

// Whether `node` holds `state` now.
bool hasState(AtspiAccessible* node, AtspiStateType state);

// The roles and names of every named object on the desktop, one a line and indented by depth,
// for a failure message that shows what the screen reader would have found instead.
std::string describeDesktop();

} // namespace tovrin
