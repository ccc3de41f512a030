#include "Platform/Linux/AtspiAccessibility.hpp"

#include <atspi/atspi.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "Platform/Linux/AtspiFocusWatch.hpp"

namespace tovrin {
namespace {

using Clock = std::chrono::steady_clock;
using Timeout = AccessibleElement::Timeout;

// Owns one reference of a GObject.
template <class T>
struct Unref {
    void operator()(T* object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using Ref = std::unique_ptr<T, Unref<T>>;

// Every AT-SPI call waits at most this long for its answer.
void limitTo(Timeout timeout) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    const auto bounded = static_cast<gint>(std::clamp<long long>(milliseconds, 1, 60000));
    atspi_set_timeout(bounded, bounded);
}

void clear(GError*& error) {
    if (error) g_error_free(error);
    error = nullptr;
}

bool hasState(AtspiAccessible* accessible, AtspiStateType state) {
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), state);
}

std::string ownedText(gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

class AtspiElement final : public AccessibleElement {
public:
    // What the focus event told of the element when it took the focus.
    struct Known {
        std::string role;
        bool passwordField = false;
    };

    explicit AtspiElement(AtspiAccessible* accessible, std::optional<Known> known = std::nullopt)
        : m_accessible(accessible)
        , m_known(std::move(known)) {
        g_object_ref(accessible);
    }

    // A role does not change while the element has the focus: the one known is not asked again,
    // so an application that stopped answering since is still judged by it.
    std::optional<std::string> role(Timeout timeout) override {
        if (m_known) return m_known->role;
        limitTo(timeout);
        GError* error = nullptr;
        gchar* name = atspi_accessible_get_role_name(m_accessible.get(), &error);
        if (error) {
            clear(error);
            g_free(name);
            return std::nullopt;
        }
        return ownedText(name);
    }

    bool isSecure(Timeout timeout) override {
        if (m_known) return m_known->passwordField;
        limitTo(timeout);
        GError* error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(m_accessible.get(), &error);
        if (error) {
            clear(error);
            return false;
        }
        if (role == ATSPI_ROLE_PASSWORD_TEXT) return true;
        return (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) &&
               AtspiFocusWatch::drawsMaskedText(m_accessible.get());
    }

    std::optional<bool> hasEditableAncestor(Timeout timeout) override {
        limitTo(timeout);
        GError* error = nullptr;
        Ref<AtspiAccessible> node(atspi_accessible_get_parent(m_accessible.get(), &error));
        for (int depth = 0; node && depth < 12; ++depth) {
            if (hasState(node.get(), ATSPI_STATE_EDITABLE)) return true;
            node.reset(atspi_accessible_get_parent(node.get(), &error));
        }
        if (error) {
            clear(error);
            return std::nullopt;
        }
        return false;
    }

    bool isSelectionSettable(Timeout timeout) override {
        limitTo(timeout);
        Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(m_accessible.get()));
        return editable != nullptr;
    }

    bool isValueSettable(Timeout timeout) override {
        limitTo(timeout);
        return hasState(m_accessible.get(), ATSPI_STATE_EDITABLE);
    }

    std::optional<bool> isEnabled(Timeout timeout) override {
        limitTo(timeout);
        Ref<AtspiStateSet> states(atspi_accessible_get_state_set(m_accessible.get()));
        if (!states) return std::nullopt;
        return atspi_state_set_contains(states.get(), ATSPI_STATE_ENABLED) ||
               atspi_state_set_contains(states.get(), ATSPI_STATE_SENSITIVE);
    }

    std::optional<long> insertionOffset(Timeout timeout) override {
        limitTo(timeout);
        Ref<AtspiText> text(atspi_accessible_get_text_iface(m_accessible.get()));
        if (!text) return std::nullopt;
        GError* error = nullptr;
        // The caret sits at either end of a selection; what is typed or pasted replaces the
        // selection, so it lands where the selection starts.
        const gint selections = atspi_text_get_n_selections(text.get(), &error);
        if (!error && selections > 0) {
            AtspiRange* range = atspi_text_get_selection(text.get(), 0, &error);
            if (!error && range && range->start_offset != range->end_offset) {
                const long start = std::min(range->start_offset, range->end_offset);
                g_free(range);
                return start;
            }
            g_free(range);
        }
        clear(error);
        const gint offset = atspi_text_get_caret_offset(text.get(), &error);
        if (error) {
            clear(error);
            return std::nullopt;
        }
        return offset;
    }

    std::optional<long> characterCount(Timeout timeout) override {
        limitTo(timeout);
        Ref<AtspiText> text(atspi_accessible_get_text_iface(m_accessible.get()));
        if (!text) return std::nullopt;
        GError* error = nullptr;
        const gint count = atspi_text_get_character_count(text.get(), &error);
        if (error) {
            clear(error);
            return std::nullopt;
        }
        return count;
    }

    std::optional<std::string> text(long start, long end, Timeout timeout) override {
        limitTo(timeout);
        Ref<AtspiText> text(atspi_accessible_get_text_iface(m_accessible.get()));
        if (!text) return std::nullopt;
        GError* error = nullptr;
        gchar* content = atspi_text_get_text(text.get(), static_cast<gint>(start), static_cast<gint>(end), &error);
        if (error) {
            clear(error);
            g_free(content);
            return std::nullopt;
        }
        return ownedText(content);
    }

    bool isSameElement(const AccessibleElement& other) const override {
        const auto* element = dynamic_cast<const AtspiElement*>(&other);
        if (!element) return false;
        if (element->m_accessible.get() == m_accessible.get()) return true;
        const AtspiObject* mine = ATSPI_OBJECT(m_accessible.get());
        const AtspiObject* theirs = ATSPI_OBJECT(element->m_accessible.get());
        if (!mine->app || !theirs->app || !mine->path || !theirs->path) return false;
        return std::strcmp(mine->path, theirs->path) == 0 &&
               std::strcmp(mine->app->bus_name, theirs->app->bus_name) == 0;
    }

private:
    Ref<AtspiAccessible> m_accessible;
    std::optional<Known> m_known;
};

// Depth-first search for the focused element of an application, within a deadline and a
// number of parts. The parts on screen (SHOWING) are searched first. A part that is only
// VISIBLE is searched after them: GTK 4 sets SHOWING on its windows alone, and a focused field
// scrolled out of view keeps the focus; a part that is not even VISIBLE holds no focus.
class FocusSearch {
public:
    explicit FocusSearch(Clock::time_point deadline)
        : m_deadline(deadline) {}

    // Lets the search run until `deadline` when that is later.
    void waitUntil(Clock::time_point deadline) { m_deadline = std::max(m_deadline, deadline); }

    Ref<AtspiAccessible> find(AtspiAccessible* application) {
        m_deferred.clear();
        if (auto found = visit(application, 0)) return found;
        // Every deferred part, each with the rest of its own subtree; the list may grow meanwhile.
        std::size_t index = 0;
        for (; index < m_deferred.size() && !spent(); ++index) {
            Ref<AtspiAccessible> part = std::move(m_deferred[index].first);
            if (auto found = children(part.get(), m_deferred[index].second)) return found;
        }
        if (index < m_deferred.size()) m_cut = true;
        return nullptr;
    }

    // Some part was left unsearched (time, parts or depth ran out, or a question went
    // unanswered): that nothing was found does not mean that nothing has the focus.
    bool wasCut() const { return m_cut; }
    void noteCut() { m_cut = true; }

private:
    bool spent() {
        const bool over = Clock::now() >= m_deadline || m_visited > maximumNodes;
        if (over) m_cut = true;
        return over;
    }

    bool exhausted(int depth) {
        const bool over = Clock::now() >= m_deadline || ++m_visited > maximumNodes || depth > maximumDepth;
        if (over) m_cut = true;
        return over;
    }

    Ref<AtspiAccessible> visit(AtspiAccessible* node, int depth) {
        if (exhausted(depth)) return nullptr;
        limitTo(std::max<Timeout>(m_deadline - Clock::now(), std::chrono::milliseconds(1)));
        Ref<AtspiStateSet> states(atspi_accessible_get_state_set(node));
        // An element that did not answer in time comes back defunct.
        if (!states || atspi_state_set_contains(states.get(), ATSPI_STATE_DEFUNCT)) {
            m_cut = true;
            return nullptr;
        }
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED)) {
            g_object_ref(node);
            return Ref<AtspiAccessible>(node);
        }
        if (depth > 0 && !atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING)) {
            if (atspi_state_set_contains(states.get(), ATSPI_STATE_VISIBLE)) {
                g_object_ref(node);
                m_deferred.emplace_back(Ref<AtspiAccessible>(node), depth);
            }
            return nullptr;
        }
        return children(node, depth);
    }

    // Every question waits at most for the time left, and none is asked once it is spent.
    Ref<AtspiAccessible> children(AtspiAccessible* node, int depth) {
        if (spent()) return nullptr;
        limitTo(std::max<Timeout>(m_deadline - Clock::now(), std::chrono::milliseconds(1)));
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(node, &error);
        if (error || count < 0) {
            clear(error);
            m_cut = true;
            return nullptr;
        }
        for (gint index = 0; index < count && !spent(); ++index) {
            Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, index, &error));
            if (error) {
                clear(error);
                m_cut = true;
                continue;
            }
            if (!child) continue;
            if (auto found = visit(child.get(), depth + 1)) return found;
        }
        return nullptr;
    }

    static constexpr int maximumNodes = 4000;
    static constexpr int maximumDepth = 40;
    Clock::time_point m_deadline;
    int m_visited = 0;
    bool m_cut = false;
    std::vector<std::pair<Ref<AtspiAccessible>, int>> m_deferred; // VISIBLE parts off screen, with their depth
};

template <class Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, FreeReply<xcb_intern_atom_reply_t>> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<std::uint32_t> cardinalProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) return std::nullopt;
    std::unique_ptr<xcb_get_property_reply_t, FreeReply<xcb_get_property_reply_t>> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// Whether the window manager shows `window` minimised (_NET_WM_STATE_HIDDEN).
bool isMinimised(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t hidden = atom(connection, "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    if (hidden == XCB_ATOM_NONE || state == XCB_ATOM_NONE) return false;
    std::unique_ptr<xcb_get_property_reply_t, FreeReply<xcb_get_property_reply_t>> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (!reply) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, hidden) != atoms + count;
}

// A window manager names its check window on the root and on that window itself. One that has
// gone leaves its last active window named on the root, which then no longer says where the keys go.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto named = cardinalProperty(connection, root, check, XCB_ATOM_WINDOW);
    if (!named || *named == XCB_NONE) return false;
    return cardinalProperty(connection, *named, check, XCB_ATOM_WINDOW) == named;
}

} // namespace

AtspiAccessible* focusedElementWithin(AtspiAccessible* root, std::chrono::milliseconds limit) {
    FocusSearch search(Clock::now() + limit);
    return search.find(root).release();
}

AtspiAccessibility::AtspiAccessibility()
    : AtspiAccessibility(Options{}) {}

AtspiAccessibility::AtspiAccessibility(Options options)
    : m_options(std::move(options))
    , m_entries(DesktopEntryNames::sessionFolders(), m_options.language) {
    m_available = atspi_init() >= 0;
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

AtspiAccessibility::~AtspiAccessibility() {
    if (m_connection) xcb_disconnect(m_connection);
}

std::optional<pid_t> AtspiAccessibility::frontmostProcess() {
    if (!m_connection || xcb_connection_has_error(m_connection)) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const xcb_atom_t pidAtom = atom(m_connection, "_NET_WM_PID");
    std::optional<std::uint32_t> window;
    if (windowManagerRuns(m_connection, root)) {
        window = cardinalProperty(m_connection, root, atom(m_connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
        // A manager that names no active window has none: the keys then go to a window of its
        // own (xfwm4 keeps one, with its process id), which is no application in front. Nor is
        // a minimised window, which mutter still names for a while after it went down.
        if (window && (*window == XCB_NONE || isMinimised(m_connection, *window))) return std::nullopt;
    }
    if (!window) {
        // Without a window manager the focus window stands for the active one.
        std::unique_ptr<xcb_get_input_focus_reply_t, FreeReply<xcb_get_input_focus_reply_t>> focus(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        if (!focus || focus->focus == XCB_NONE) return std::nullopt;
        window = focus->focus;
        if (focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) {
            // The focus follows the pointer: the window under it has the keys.
            std::unique_ptr<xcb_query_pointer_reply_t, FreeReply<xcb_query_pointer_reply_t>> pointer(
                xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, root), nullptr));
            if (!pointer || pointer->child == XCB_NONE) return std::nullopt;
            window = pointer->child;
        }
    }
    for (int depth = 0; depth < 16 && *window != root; ++depth) {
        if (const auto pid = cardinalProperty(m_connection, *window, pidAtom, XCB_ATOM_CARDINAL)) {
            return static_cast<pid_t>(*pid);
        }
        std::unique_ptr<xcb_query_tree_reply_t, FreeReply<xcb_query_tree_reply_t>> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, *window), nullptr));
        if (!tree || tree->parent == XCB_NONE) break;
        window = tree->parent;
    }
    return std::nullopt;
}

std::shared_ptr<AccessibleElement> AtspiAccessibility::focusedElement(Timeout timeout) {
    return lookAtFocus(timeout).element;
}

namespace {

// The element the focus events named last, when its application is the one in front and the
// element did not lose the focus since (one that did is asked whether it has it again).
std::shared_ptr<AccessibleElement> toldFocus(const AtspiFocusWatch* watch, std::optional<pid_t> front,
                                             Timeout timeout) {
    if (!watch || !watch->last() || !front) return nullptr;
    const AtspiFocusWatch::Focus& focus = *watch->last();
    if (!focus.element || focus.process != *front) return nullptr;
    if (focus.unanswered) {
        // Announced before it was on the bus: it may be there now, and is judged by what it
        // answers now, or searched for when it still does not answer.
        limitTo(timeout);
        GError* error = nullptr;
        atspi_accessible_get_role(focus.element, &error);
        if (error) {
            clear(error);
            return nullptr;
        }
        if (!hasState(focus.element, ATSPI_STATE_FOCUSED)) return nullptr;
        return std::make_shared<AtspiElement>(focus.element);
    }
    if (focus.lost) {
        limitTo(timeout);
        if (!hasState(focus.element, ATSPI_STATE_FOCUSED)) return nullptr;
    }
    const AtspiElement::Known known{.role = focus.role, .passwordField = focus.passwordField};
    return std::make_shared<AtspiElement>(focus.element, known);
}

// The focused element of the window that became active after the last focus event, when it is
// the front application's: a window that opens with a field focused may announce nothing, and
// a search of that window alone is short where one of the whole application may run out.
Ref<AtspiAccessible> focusInActivatedWindow(const AtspiFocusWatch* watch, std::optional<pid_t> front,
                                            FocusSearch& search) {
    if (!watch || !watch->activated() || !front) return nullptr;
    const AtspiFocusWatch::Window& window = *watch->activated();
    if (!window.element || window.process != *front) return nullptr;
    return search.find(window.element);
}

} // namespace

Accessibility::FocusLook AtspiAccessibility::lookAtFocus(Timeout timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    const std::optional<pid_t> front = frontmostProcess();
    const pid_t self = ::getpid();
    if (front == self) return {m_options.thisProcess ? m_options.thisProcess->focusedElement() : nullptr, false};
    if (!m_available) return {};
    if (auto told = toldFocus(m_options.focusWatch, front, timeout)) return {told, false};
    {
        FocusSearch inWindow(deadline);
        if (auto found = focusInActivatedWindow(m_options.focusWatch, front, inWindow))
            return {std::make_shared<AtspiElement>(found.get()), false};
    }
    limitTo(timeout);
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return {nullptr, true};
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop.get(), &error);
    if (error) {
        clear(error);
        return {nullptr, true};
    }
    // The application in front; every application when nothing is known to be in front, or
    // when none has the front window's process (a sandboxed application names a process of
    // its own namespace there). Only the active window's parts hold the focused state.
    FocusSearch search(deadline);
    bool frontKnown = false;
    std::vector<Ref<AtspiAccessible>> others;
    gint index = count - 1;
    for (; index >= 0 && Clock::now() < deadline; --index) {
        Ref<AtspiAccessible> application(atspi_accessible_get_child_at_index(desktop.get(), index, &error));
        if (error) {
            clear(error);
            search.noteCut();
            continue;
        }
        if (!application) continue;
        const guint pid = atspi_accessible_get_process_id(application.get(), &error);
        if (error) {
            clear(error);
            search.noteCut();
            continue;
        }
        // Asked over the bus, this process would answer only once the wait is over.
        if (static_cast<pid_t>(pid) == self) continue;
        if (front) {
            if (static_cast<pid_t>(pid) != *front) {
                if (!frontKnown) others.push_back(std::move(application));
                continue;
            }
            frontKnown = true;
            // The first question to an application makes its toolkit describe its interface
            // (GTK 4 builds its whole accessible tree then), which may take longer than the
            // answers that follow: the application in front gets that time once.
            const AtspiObject* object = ATSPI_OBJECT(application.get());
            if (object->app && object->app->bus_name && m_contacted.insert(object->app->bus_name).second)
                search.waitUntil(Clock::now() + firstContactTimeout);
        }
        if (auto found = search.find(application.get())) return {std::make_shared<AtspiElement>(found.get()), false};
    }
    if (index >= 0) search.noteCut();
    // An application in front whose focused element no look could name has not told where its
    // keys go: it may not describe itself at all (a terminal), or only from what the bus kept
    // of it while it does not answer. Only with nothing known in front may a whole search
    // conclude that nothing has the focus.
    if (frontKnown) return {nullptr, true};
    for (std::size_t other = 0; other < others.size(); ++other) {
        if (Clock::now() >= deadline) {
            search.noteCut();
            break;
        }
        if (auto found = search.find(others[other].get())) return {std::make_shared<AtspiElement>(found.get()), false};
    }
    return {nullptr, front.has_value() || search.wasCut()};
}

void AtspiAccessibility::requestDescription(pid_t, Timeout) {}

std::optional<std::string> AtspiAccessibility::applicationName(pid_t process) {
    if (const auto known = m_names.find(process); known != m_names.end()) return known->second;
    if (process == ::getpid() && m_options.thisProcess && !m_options.thisProcess->name.empty())
        return m_options.thisProcess->name;
    std::string given;
    if (m_available && process != ::getpid()) {
        limitTo(std::chrono::milliseconds(250));
        Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
        GError* error = nullptr;
        const gint count = desktop ? atspi_accessible_get_child_count(desktop.get(), &error) : 0;
        clear(error);
        for (gint index = 0; index < count && given.empty(); ++index) {
            Ref<AtspiAccessible> application(atspi_accessible_get_child_at_index(desktop.get(), index, &error));
            if (error || !application) {
                clear(error);
                continue;
            }
            const guint pid = atspi_accessible_get_process_id(application.get(), &error);
            if (error || static_cast<pid_t>(pid) != process) {
                clear(error);
                continue;
            }
            given = ownedText(atspi_accessible_get_name(application.get(), &error));
            clear(error);
        }
    }
    std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
    std::string program;
    std::getline(comm, program);
    // A program's own name is often its binary's, in lower case: its desktop entry has the one
    // people read.
    if (const auto entry = m_entries.nameOf({given, program})) {
        m_names[process] = *entry;
        return entry;
    }
    if (!given.empty()) {
        m_names[process] = given;
        return given;
    }
    if (!program.empty()) return program;
    return std::nullopt;
}

} // namespace tovrin
