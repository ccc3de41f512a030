#include "OrvelCore/Dictation/FocusSnapshot.hpp"

#include <algorithm>
#include <set>
#include <string>

namespace tovrin {
namespace {

using Duration = std::chrono::nanoseconds;

// The accessibility roles of fields that take text.
const std::set<std::string>& textRoles() {
    static const std::set<std::string> roles{"text", "entry", "password text", "combo box", "editbar"};
    return roles;
}

// Roles that never take text.
const std::set<std::string>& nonTextRoles() {
    static const std::set<std::string> roles{
        "application",   "window",       "frame",         "dialog",
        "panel",         "filler",       "grouping",      "list",
        "list box",      "list item",    "tree",          "tree table",
        "tree item",     "table",        "table row",     "table cell",
        "scroll pane",   "split pane",   "tool bar",      "image",
        "icon",          "label",        "static",        "push button",
        "button",        "check box",    "radio button",  "push button menu",
        "toggle button", "link",         "page tab list", "page tab",
        "slider",        "document web", "menu item",     "menu",
        "menu bar",      "canvas",       "scroll bar",    "progress bar",
        "status bar",    "separator",
    };
    return roles;
}

} // namespace

Editability FocusSnapshot::editabilityOf(const std::optional<std::string>& role, bool editableAncestor,
                                         bool rangeSettable, bool valueSettable, std::optional<bool> enabled) {
    if (role && textRoles().contains(*role)) {
        if (enabled == false) return Editability::notEditable;
        if (valueSettable || editableAncestor || rangeSettable) return Editability::editable;
        return Editability::unknown;
    }
    if (editableAncestor || rangeSettable) return Editability::editable;
    if (role && nonTextRoles().contains(*role)) return Editability::notEditable;
    return Editability::unknown;
}

FocusSnapshot FocusSnapshot::capture(Accessibility& accessibility, const Clock& clock) {
    const Duration start = clock.uptime();
    const Duration deadline = start + budget;
    const auto timeLeft = [&]() -> Duration { return deadline - Duration(clock.uptime()); };
    const auto stepTimeout = [&]() -> Duration { return std::min<Duration>(timeLeft(), messageTimeout); };

    FocusSnapshot snapshot;
    snapshot.pid = accessibility.frontmostProcess();
    const Accessibility::FocusLook look = accessibility.lookAtFocus(messageTimeout);
    const std::shared_ptr<AccessibleElement>& element = look.element;
    if (!element) {
        snapshot.unread = look.unread;
        if (!snapshot.pid) {
            snapshot.editability = Editability::notEditable;
            return snapshot;
        }
        if (timeLeft() > smallestStep) accessibility.requestDescription(*snapshot.pid, stepTimeout());
        return snapshot;
    }
    snapshot.element = FocusedElement{element};
    snapshot.isSecure = element->isSecure(messageTimeout);

    // Five reads, each only while time is left; when time runs out every read is dropped.
    std::optional<std::string> role;
    bool ancestor = false;
    bool rangeSettable = false;
    bool valueSettable = false;
    std::optional<bool> enabled;
    const auto step = [&](auto&& read) {
        if (timeLeft() <= smallestStep) return false;
        read(stepTimeout());
        return true;
    };
    const bool complete = step([&](Duration t) { role = element->role(t); }) &&
                          step([&](Duration t) { ancestor = element->hasEditableAncestor(t).value_or(false); }) &&
                          step([&](Duration t) { rangeSettable = element->isSelectionSettable(t); }) &&
                          step([&](Duration t) { valueSettable = element->isValueSettable(t); }) &&
                          step([&](Duration t) { enabled = element->isEnabled(t); });
    snapshot.editability =
        complete ? editabilityOf(role, ancestor, rangeSettable, valueSettable, enabled) : Editability::unknown;
    return snapshot;
}

} // namespace tovrin
