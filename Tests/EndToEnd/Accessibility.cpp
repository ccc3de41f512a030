#include "EndToEnd/Accessibility.hpp"

namespace tovrin {

AtspiAccessible* findAccessible(AtspiRole role, const std::string& name, AtspiAccessible* node, int depth) {
    if (depth > 24) return nullptr; // Qt nests a control in a filler per layout
    GError* error = nullptr;
    if (atspi_accessible_get_role(node, &error) == role) {
        gchar* label = atspi_accessible_get_name(node, &error);
        const bool match = label && std::string(label).rfind(name, 0) == 0;
        g_free(label);
        if (match) return static_cast<AtspiAccessible*>(g_object_ref(node));
    }
    if (error) g_clear_error(&error);
    const int count = atspi_accessible_get_child_count(node, &error);
    if (error) g_clear_error(&error);
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, &error);
        if (error) g_clear_error(&error);
        if (!child) continue;
        AtspiAccessible* found = findAccessible(role, name, child, depth + 1);
        g_object_unref(child);
        if (found) return found;
    }
    return nullptr;
}

AtspiAccessible* findOnDesktop(AtspiRole role, const std::string& name) {
    atspi_init(); // a second call only reports that it is initialised
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = findAccessible(role, name, desktop);
    g_object_unref(desktop);
    return found;
}

bool pressAccessible(AtspiAccessible* object) {
    GError* error = nullptr;
    AtspiAction* action = atspi_accessible_get_action_iface(object);
    const bool done = action && atspi_action_do_action(action, 0, &error);
    if (action) g_object_unref(action);
    if (error) g_clear_error(&error);
    return done;
}

bool pressButton(const std::string& name) {
    AtspiAccessible* button = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, name);
    if (!button) return false;
    const bool done = pressAccessible(button);
    g_object_unref(button);
    return done;
}

namespace {

void describe(AtspiAccessible* node, int depth, std::string& out) {
    if (depth > 24) return;
    GError* error = nullptr;
    gchar* label = atspi_accessible_get_name(node, &error);
    if (error) g_clear_error(&error);
    gchar* role = atspi_accessible_get_role_name(node, &error);
    if (error) g_clear_error(&error);
    if (label && *label) out += std::string(2 * depth, ' ') + (role ? role : "?") + " \"" + label + "\"\n";
    g_free(label);
    g_free(role);
    const int count = atspi_accessible_get_child_count(node, &error);
    if (error) g_clear_error(&error);
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, &error);
        if (error) g_clear_error(&error);
        if (!child) continue;
        describe(child, depth + 1, out);
        g_object_unref(child);
    }
}

} // namespace

std::string describeDesktop() {
    atspi_init();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    std::string out;
    describe(desktop, 0, out);
    g_object_unref(desktop);
    return out;
}

} // namespace tovrin
