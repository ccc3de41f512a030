#include "EndToEnd/Accessibility.hpp"

#include <chrono>
#include <thread>
#include <utility>

namespace tovrin {

namespace {

AtspiAccessible* findWhere(AtspiAccessible* node, const std::function<bool(AtspiAccessible*)>& matches, int depth) {
    if (depth > 30) return nullptr; // Qt nests a control in a filler per layout
    if (matches(node)) return static_cast<AtspiAccessible*>(g_object_ref(node));
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(node, &error);
    if (error) g_clear_error(&error);
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, &error);
        if (error) g_clear_error(&error);
        if (!child) continue;
        AtspiAccessible* found = findWhere(child, matches, depth + 1);
        g_object_unref(child);
        if (found) return found;
    }
    return nullptr;
}

std::string nameOf(AtspiAccessible* node) {
    GError* error = nullptr;
    gchar* label = atspi_accessible_get_name(node, &error);
    if (error) g_clear_error(&error);
    std::string name = label ? label : "";
    g_free(label);
    return name;
}

} // namespace

AtspiAccessible* findAccessible(AtspiRole role, const std::string& name, AtspiAccessible* node, int depth) {
    return findWhere(
        node,
        [&](AtspiAccessible* each) {
            GError* error = nullptr;
            const bool sameRole = atspi_accessible_get_role(each, &error) == role;
            if (error) g_clear_error(&error);
            return sameRole && nameOf(each).starts_with(name);
        },
        depth);
}

AtspiAccessible* findAccessibleWhere(AtspiAccessible* node, const std::function<bool(AtspiAccessible*)>& matches) {
    return findWhere(node, matches, 0);
}

AtspiAccessible* findOnDesktopWhere(const std::function<bool(AtspiAccessible*)>& matches) {
    atspi_init(); // a second call only reports that it is initialised
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = findWhere(desktop, matches, 0);
    g_object_unref(desktop);
    return found;
}

AtspiAccessible* findOnDesktop(AtspiRole role, const std::string& name) {
    atspi_init();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = findAccessible(role, name, desktop);
    g_object_unref(desktop);
    return found;
}

AtspiAccessible* findNameHolding(const std::string& part) {
    return findOnDesktopWhere([&](AtspiAccessible* each) { return nameOf(each).find(part) != std::string::npos; });
}

std::pair<AtspiAccessible*, int> findTextHolding(const std::string& part) {
    int offset = -1;
    AtspiAccessible* found = findOnDesktopWhere([&](AtspiAccessible* each) {
        AtspiText* text = atspi_accessible_get_text_iface(each);
        if (!text) return false;
        GError* error = nullptr;
        gchar* contents = atspi_text_get_text(text, 0, -1, &error);
        if (error) g_clear_error(&error);
        const std::string all = contents ? contents : "";
        g_free(contents);
        g_object_unref(text);
        const auto at = all.find(part);
        if (at == std::string::npos) return false;
        offset = static_cast<int>(g_utf8_pointer_to_offset(all.c_str(), all.c_str() + at));
        return true;
    });
    return {found, found ? offset : -1};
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

std::string takeText(gchar* text) {
    std::string value = text ? text : "";
    g_free(text);
    return value;
}

bool hasState(AtspiAccessible* node, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool held = states && atspi_state_set_contains(states, state);
    if (states) g_object_unref(states);
    return held;
}

Heard heardAs(AtspiAccessible* node) {
    return {takeText(atspi_accessible_get_role_name(node, nullptr)), takeText(atspi_accessible_get_name(node, nullptr)),
            hasState(node, ATSPI_STATE_CHECKED), hasState(node, ATSPI_STATE_EXPANDED)};
}

std::optional<Heard> focusedOnDesktop() {
    AtspiAccessible* found =
        findOnDesktopWhere([](AtspiAccessible* node) { return hasState(node, ATSPI_STATE_FOCUSED); });
    if (!found) return std::nullopt;
    Heard heard = heardAs(found);
    g_object_unref(found);
    return heard;
}

std::vector<Heard> everyFocused() {
    std::vector<Heard> all;
    AtspiAccessible* none = findOnDesktopWhere([&](AtspiAccessible* node) {
        if (hasState(node, ATSPI_STATE_SHOWING) && hasState(node, ATSPI_STATE_FOCUSED)) all.push_back(heardAs(node));
        return false; // on through the whole desktop
    });
    if (none) g_object_unref(none);
    return all;
}

std::string saidEach(const std::vector<Heard>& heard) {
    std::string all;
    for (const auto& each : heard)
        all += "  " + said(each) + "\n";
    return all.empty() ? "  (nothing focused)\n" : all;
}

std::string said(const std::optional<Heard>& heard) {
    if (!heard) return "(nothing focused)";
    return heard->role + " '" + heard->name + "'" + (heard->checked ? " checked" : "") +
           (heard->expanded ? " expanded" : "");
}

void PrintTo(const Heard& heard, std::ostream* out) {
    *out << said(heard);
}

namespace {

constexpr const char* announcingEvents[] = {"focus:", "object:state-changed:focused", "object:active-descendant-changed",
                                            "object:selection-changed"};

} // namespace

FocusAnnouncements::FocusAnnouncements() {
    atspi_init();
    m_listener = atspi_event_listener_new(&FocusAnnouncements::announced, this, nullptr);
    for (const char* event : announcingEvents) atspi_event_listener_register(m_listener, event, nullptr);
}

FocusAnnouncements::~FocusAnnouncements() {
    for (const char* event : announcingEvents) atspi_event_listener_deregister(m_listener, event, nullptr);
    g_object_unref(m_listener);
}

std::vector<FocusAnnouncements::Announcement> FocusAnnouncements::take() {
    using namespace std::chrono_literals;
    for (int round = 0; round < 30; ++round) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::exchange(m_announced, {});
}

std::vector<Heard> FocusAnnouncements::takeHeard() {
    std::vector<Heard> heard;
    for (auto& each : take()) heard.push_back(std::move(each.heard));
    return heard;
}

void FocusAnnouncements::announced(AtspiEvent* event, void* self) {
    const std::string type = event->type ? event->type : "";
    // A focused state lost is no announcement; a current entry or a selection is told on the
    // object that holds it, which names what it now holds.
    const bool lost = type.starts_with("object:state-changed:") && event->detail1 != 1;
    AtspiAccessible* subject = event->source;
    if (type == "object:active-descendant-changed" && G_VALUE_HOLDS(&event->any_data, ATSPI_TYPE_ACCESSIBLE))
        if (auto* descendant = static_cast<AtspiAccessible*>(g_value_get_object(&event->any_data))) subject = descendant;
    if (!lost && subject) {
        Announcement announcement{type, heardAs(subject), {}};
        GError* error = nullptr;
        if (AtspiAccessible* parent = atspi_accessible_get_parent(subject, &error)) {
            announcement.parent = heardAs(parent);
            g_object_unref(parent);
        }
        if (error) g_clear_error(&error);
        static_cast<FocusAnnouncements*>(self)->m_announced.push_back(std::move(announcement));
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

std::string saidEach(const std::vector<FocusAnnouncements::Announcement>& announced) {
    if (announced.empty()) return "    (nothing announced)\n";
    std::string all;
    for (const auto& each : announced)
        all += "    " + each.event + ": " + said(each.heard) + " (in " + said(each.parent) + ")\n";
    return all;
}

void typeKeys(const std::string& keys, const ChildProcess::Environment& environment) {
    using namespace std::chrono_literals;
    ChildProcess::run("/usr/bin/xdotool", {"key", keys}, environment, 5s);
    std::this_thread::sleep_for(350ms); // the toolkit's focus change reaches the bus after the key
}

} // namespace tovrin
