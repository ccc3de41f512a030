// Finding and pressing the application's controls through the accessibility bus, as a screen
// reader does, so that a test needs no screen coordinates.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <atspi/atspi.h>

#include "Support/ChildProcess.hpp"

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

// What a screen reader says of an object: its kind, its name and the states it reads out.
struct Heard {
    std::string role;
    std::string name;
    bool checked = false;
    bool expanded = false;
    bool operator==(const Heard&) const = default;
};

// How a screen reader reads `node` out.
Heard heardAs(AtspiAccessible* node);

// What has the keyboard anywhere on the desktop now; none while nothing has.
std::optional<Heard> focusedOnDesktop();

// Every showing object on the desktop that says it holds the keyboard, as a screen reader
// hears it; there is one at most while the program is right.
std::vector<Heard> everyFocused();

// "role 'name'", with " checked" and " expanded" where they hold, or "(nothing focused)".
std::string said(const std::optional<Heard>& heard);
// Each of `heard` as `said` gives it, indented, one a line; "(nothing focused)" for none.
std::string saidEach(const std::vector<Heard>& heard);
void PrintTo(const Heard& heard, std::ostream* out);

// Types `keys` (xdotool's key names, "ctrl+Tab") through XTest as a keyboard does, then leaves
// the program a moment to answer before anyone reads where the keyboard went.
void typeKeys(const std::string& keys, const ChildProcess::Environment& environment = {});

// What a screen reader is told of the keyboard's moves, listening as Orca does: every `focus:`
// and `object:state-changed:focused` (gained) event, and the menu events that say which entry
// is current, in the order the bus sent them. An object already gone when its event is read is
// heard with the role "invalid".
class FocusAnnouncements {
public:
    struct Announcement {
        std::string event; // "focus:", "object:state-changed:focused", ...
        Heard heard;
        Heard parent; // what holds it, to tell a scroll area's inner view by its area
    };
    FocusAnnouncements();
    ~FocusAnnouncements();
    FocusAnnouncements(const FocusAnnouncements&) = delete;
    FocusAnnouncements& operator=(const FocusAnnouncements&) = delete;

    // What was announced since the last call, once the events on their way have come in.
    std::vector<Announcement> take();
    // The same, as the objects heard, without the events that carried them.
    std::vector<Heard> takeHeard();

private:
    static void announced(AtspiEvent* event, void* self);
    AtspiEventListener* m_listener = nullptr;
    std::vector<Announcement> m_announced;
};

// Each announcement, one a line: "event: role 'name' (in role 'name')".
std::string saidEach(const std::vector<FocusAnnouncements::Announcement>& announced);

// The roles and names of every named object on the desktop, one a line and indented by depth,
// for a failure message that shows what the screen reader would have found instead.
std::string describeDesktop();

} // namespace tovrin
