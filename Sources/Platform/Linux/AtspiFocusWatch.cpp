#include "Platform/Linux/AtspiFocusWatch.hpp"

#include <atspi/atspi.h>
#include <unistd.h>

#include "OrvelCore/Foundation/Log.hpp"
#include "Platform/Linux/AtspiAccessibility.hpp"

namespace tovrin {
namespace {

constexpr const char* focusEvent = "object:state-changed:focused";
constexpr const char* activeEvent = "object:state-changed:active";
// The element that just took the focus answers at once; one that does not costs this much.
constexpr gint questionTimeoutMilliseconds = 250;
// A window that opens puts its parts on the bus within a moment: they are looked for every
// 100 ms for two seconds, each look a short search of that window alone (this thread answers
// nothing else meanwhile).
constexpr guint lookIntervalMilliseconds = 100;
constexpr int looks = 20;
constexpr std::chrono::milliseconds lookLimit{40};

void clearError(GError*& error) {
    if (error) g_error_free(error);
    error = nullptr;
}

// The characters GTK draws in place of each character of a hidden text, in its order of choice.
bool isMaskCharacter(gunichar character) {
    return character == 0x25CF || character == 0x2022 || character == 0x2731 || character == 0x2217 || character == '*';
}

} // namespace

AtspiFocusWatch::AtspiFocusWatch(std::function<bool()> wanted, std::function<void(bool passwordField)> onFocus)
    : m_wanted(std::move(wanted))
    , m_onFocus(std::move(onFocus)) {
    if (atspi_init() < 0) return;
    m_listener = atspi_event_listener_new(&AtspiFocusWatch::received, this, nullptr);
    GError* error = nullptr;
    if (!atspi_event_listener_register(m_listener, focusEvent, &error)) {
        Log::warning(std::string("dictation: cannot follow the focus: ") + (error ? error->message : "no answer"));
        clearError(error);
        g_object_unref(m_listener);
        m_listener = nullptr;
        return;
    }
    // Without the windows' activations a dialog that opens with its field focused goes unseen
    // and the focus told before it is trusted; the look at the press then searches.
    if (!atspi_event_listener_register(m_listener, activeEvent, &error)) {
        Log::warning(std::string("dictation: cannot follow the active window: ") +
                     (error ? error->message : "no answer"));
        clearError(error);
    }
}

AtspiFocusWatch::~AtspiFocusWatch() {
    if (m_lookSource) g_source_remove(m_lookSource);
    clear();
    if (!m_listener) return;
    GError* error = nullptr;
    atspi_event_listener_deregister(m_listener, focusEvent, &error);
    clearError(error);
    atspi_event_listener_deregister(m_listener, activeEvent, &error);
    clearError(error);
    g_object_unref(m_listener);
}

void AtspiFocusWatch::clear() {
    if (m_last && m_last->element) g_object_unref(m_last->element);
    m_last.reset();
    clearActivated();
}

void AtspiFocusWatch::clearActivated() {
    if (m_activated && m_activated->element) g_object_unref(m_activated->element);
    m_activated.reset();
}

bool AtspiFocusWatch::drawsMaskedText(AtspiAccessible* element) {
    AtspiText* text = atspi_accessible_get_text_iface(element);
    if (!text) return false;
    GError* error = nullptr;
    // The line as laid out on screen: a hidden text is laid out as its mask.
    AtspiTextRange* line = atspi_text_get_string_at_offset(text, 0, ATSPI_TEXT_GRANULARITY_LINE, &error);
    g_object_unref(text);
    bool masked = false;
    if (!error && line && line->content && *line->content && g_utf8_validate(line->content, -1, nullptr)) {
        const gunichar first = g_utf8_get_char(line->content);
        masked = isMaskCharacter(first);
        for (const gchar* at = line->content; masked && *at; at = g_utf8_next_char(at))
            masked = g_utf8_get_char(at) == first;
    }
    clearError(error);
    if (line) g_boxed_free(ATSPI_TYPE_TEXT_RANGE, line);
    return masked;
}

void AtspiFocusWatch::took(AtspiAccessible* element) {
    atspi_set_timeout(questionTimeoutMilliseconds, questionTimeoutMilliseconds);
    GError* error = nullptr;
    const guint process = atspi_accessible_get_process_id(element, &error);
    if (error || static_cast<pid_t>(process) == ::getpid()) {
        clearError(error);
        // This process answers for its own windows; what another had is no longer focused.
        if (!error) clear();
        return;
    }
    const AtspiRole role = atspi_accessible_get_role(element, &error);
    if (error) {
        // No answer yet: GTK 4 announces a field of a window that is opening before the field
        // is on the bus. The look at a key press asks it again, and searches when it still
        // does not answer.
        clearError(error);
        g_object_ref(element);
        if (m_last && m_last->element) g_object_unref(m_last->element);
        m_last = Focus{.element = element, .process = static_cast<pid_t>(process), .unanswered = true};
        lookAgainSoon();
        return;
    }
    gchar* name = atspi_role_get_name(role);
    Focus focus{.element = element,
                .process = static_cast<pid_t>(process),
                .role = name ? name : "",
                .passwordField = role == ATSPI_ROLE_PASSWORD_TEXT ||
                                 ((role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) && drawsMaskedText(element))};
    g_free(name);
    g_object_ref(element);
    clear();
    m_last = std::move(focus);
    if (m_wanted && m_wanted() && m_onFocus) m_onFocus(m_last->passwordField);
}

void AtspiFocusWatch::windowActivated(AtspiAccessible* window) {
    atspi_set_timeout(questionTimeoutMilliseconds, questionTimeoutMilliseconds);
    GError* error = nullptr;
    const guint process = atspi_accessible_get_process_id(window, &error);
    if (error) {
        // Some window of an unknown application: the focus told before is only doubted.
        clearError(error);
        if (m_last) m_last->lost = true;
        clearActivated();
        return;
    }
    if (static_cast<pid_t>(process) == ::getpid()) {
        clearActivated();
        return;
    }
    // The focus may have moved into this window without an event of its own.
    if (m_last) m_last->lost = true;
    g_object_ref(window);
    clearActivated();
    m_activated = Window{.element = window, .process = static_cast<pid_t>(process)};
    lookAgainSoon();
}

void AtspiFocusWatch::lookAgainSoon() {
    // A look that finds the element unanswered again does not start the looks over.
    if (m_looking) return;
    m_looksLeft = looks;
    if (!m_lookSource) m_lookSource = g_timeout_add(lookIntervalMilliseconds, &AtspiFocusWatch::lookAgain, this);
}

int AtspiFocusWatch::lookAgain(void* watch) {
    auto* self = static_cast<AtspiFocusWatch*>(watch);
    AtspiAccessible* found = nullptr;
    if (self->m_last && self->m_last->unanswered && self->m_last->element) {
        found = self->m_last->element;
        g_object_ref(found);
    } else if (self->m_activated && self->m_activated->element) {
        atspi_set_timeout(questionTimeoutMilliseconds, questionTimeoutMilliseconds);
        found = focusedElementWithin(self->m_activated->element, lookLimit);
    }
    // Told as a focus event would tell it; an element that still does not answer stays
    // unanswered, to be asked again.
    if (found) {
        self->m_looking = true;
        self->took(found);
        self->m_looking = false;
        g_object_unref(found);
    }
    const bool known = !self->m_activated && self->m_last && !self->m_last->unanswered;
    const bool nothingToAsk = !self->m_activated && !(self->m_last && self->m_last->unanswered);
    if (known || nothingToAsk || --self->m_looksLeft <= 0) {
        self->m_lookSource = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void AtspiFocusWatch::received(AtspiEvent* event, void* watch) {
    auto* self = static_cast<AtspiFocusWatch*>(watch);
    if (event->source && event->type && g_str_has_prefix(event->type, activeEvent)) {
        if (event->detail1 == 1) self->windowActivated(event->source);
    } else if (event->source) {
        if (event->detail1 == 1) {
            self->took(event->source);
        } else if (self->m_last && self->m_last->element) {
            // Losing the focus says nothing of where it went; the element kept is only doubted.
            const AtspiObject* mine = ATSPI_OBJECT(self->m_last->element);
            const AtspiObject* theirs = ATSPI_OBJECT(event->source);
            if (self->m_last->element == event->source ||
                (mine->app && theirs->app && mine->path && theirs->path && g_strcmp0(mine->path, theirs->path) == 0 &&
                 g_strcmp0(mine->app->bus_name, theirs->app->bus_name) == 0))
                self->m_last->lost = true;
        }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

} // namespace tovrin
