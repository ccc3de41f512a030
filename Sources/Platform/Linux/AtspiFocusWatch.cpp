#include "Platform/Linux/AtspiFocusWatch.hpp"

#include <atspi/atspi.h>
#include <unistd.h>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

constexpr const char* focusEvent = "object:state-changed:focused";
// The element that just took the focus answers at once; one that does not costs this much.
constexpr gint questionTimeoutMilliseconds = 250;

void clear(GError*& error) {
    if (error) g_error_free(error);
    error = nullptr;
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
        clear(error);
        g_object_unref(m_listener);
        m_listener = nullptr;
    }
}

AtspiFocusWatch::~AtspiFocusWatch() {
    if (!m_listener) return;
    GError* error = nullptr;
    atspi_event_listener_deregister(m_listener, focusEvent, &error);
    clear(error);
    g_object_unref(m_listener);
}

void AtspiFocusWatch::received(AtspiEvent* event, void* watch) {
    auto* self = static_cast<AtspiFocusWatch*>(watch);
    // Only an element that takes the focus counts; losing it says nothing of where it went.
    const bool taken = event->detail1 == 1 && event->source;
    if (taken && self->m_wanted && self->m_wanted()) {
        atspi_set_timeout(questionTimeoutMilliseconds, questionTimeoutMilliseconds);
        GError* error = nullptr;
        const guint process = atspi_accessible_get_process_id(event->source, &error);
        const bool own = error || static_cast<pid_t>(process) == ::getpid();
        clear(error);
        if (!own) {
            const AtspiRole role = atspi_accessible_get_role(event->source, &error);
            const bool answered = !error;
            clear(error);
            if (answered && self->m_onFocus) self->m_onFocus(role == ATSPI_ROLE_PASSWORD_TEXT);
        }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

} // namespace tovrin
