#include "Support/TestCalendarStore.hpp"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

namespace tovrin {
namespace {

// How long a connect waits for the calendar to say it is online; a local one never says so
// (and 0 would wait for ever), so this is the whole wait.
constexpr guint32 connectSeconds = 1;

std::string message(GError* error) {
    std::string text = error ? error->message : "no answer";
    if (error) g_error_free(error);
    return text;
}

} // namespace

std::optional<std::string> TestCalendarStore::unavailable() {
    if (!std::getenv("TOVRIN_TEST_ENV") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return "no private session bus: run the tests through scripts/test-env";
    if (!std::filesystem::exists("/usr/libexec/evolution-source-registry"))
        return "evolution-data-server is not installed (scripts/install-deps installs it)";
    return std::nullopt;
}

TestCalendarStore::TestCalendarStore(const std::string& title) {
    if (auto reason = unavailable()) {
        m_problem = *reason;
        return;
    }
    auto* context = g_main_context_new();
    auto* loop = g_main_loop_new(context, FALSE);
    m_context = context;
    m_loop = loop;
    m_thread = std::thread([context, loop] {
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    run([&] { open(title); });
}

void TestCalendarStore::run(const std::function<void()>& work) {
    struct Job {
        const std::function<void()>* work;
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    } job{&work};
    g_main_context_invoke(
        static_cast<GMainContext*>(m_context),
        [](gpointer data) -> gboolean {
            auto& held = *static_cast<Job*>(data);
            (*held.work)();
            std::lock_guard lock(held.mutex);
            held.done = true;
            held.finished.notify_all();
            return G_SOURCE_REMOVE;
        },
        &job);
    std::unique_lock lock(job.mutex);
    job.finished.wait(lock, [&] { return job.done; });
}

void TestCalendarStore::open(const std::string& title) {
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    // Debian's registry service now and then falls over as calendars come and go, its own
    // criticals about a source it already let go coming first; the bus starts it again on the
    // next call.
    if (!registry && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)) {
        g_clear_error(&error);
        registry = e_source_registry_new_sync(nullptr, &error);
    }
    if (!registry) {
        m_problem = "the source registry did not answer: " + message(error);
        return;
    }
    m_registry = registry;
    ESource* source = e_source_new(nullptr, nullptr, &error);
    if (!source) {
        m_problem = message(error);
        return;
    }
    m_source = source;
    e_source_set_display_name(source, title.c_str());
    e_source_set_parent(source, "local-stub");
    e_source_backend_set_backend_name(
        static_cast<ESourceBackend*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR)), "local");
    if (!e_source_registry_commit_source_sync(registry, source, nullptr, &error)) {
        m_problem = "the calendar was not made: " + message(error);
        return;
    }
    EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, connectSeconds, nullptr, &error);
    if (!client) {
        m_problem = "the calendar did not open: " + message(error);
        return;
    }
    m_client = client;
}

TestCalendarStore::~TestCalendarStore() {
    if (!m_context) return;
    run([this] {
        if (m_client) g_object_unref(m_client);
        for (void* made : {m_source, m_identity}) {
            if (!made) continue;
            auto* source = static_cast<ESource*>(made);
            // The scratch source that was committed is never removable itself: the registry's own
            // copy, found by its uid, is. Left behind, it would show in the next test's calendars.
            ESource* listed = m_registry ? e_source_registry_ref_source(static_cast<ESourceRegistry*>(m_registry),
                                                                        e_source_get_uid(source))
                                         : nullptr;
            if (listed) {
                if (e_source_get_removable(listed)) e_source_remove_sync(listed, nullptr, nullptr);
                g_object_unref(listed);
            }
            g_object_unref(source);
        }
        if (m_registry) g_object_unref(m_registry);
    });
    g_main_loop_quit(static_cast<GMainLoop*>(m_loop));
    m_thread.join();
    g_main_loop_unref(static_cast<GMainLoop*>(m_loop));
    g_main_context_unref(static_cast<GMainContext*>(m_context));
}

bool TestCalendarStore::add(const std::string& vevent) {
    if (!m_client) return false;
    bool made = false;
    run([&] { made = addOnThread(vevent, false); });
    return made;
}

bool TestCalendarStore::changeOccurrence(const std::string& vevent) {
    if (!m_client) return false;
    bool made = false;
    run([&] { made = addOnThread(vevent, true); });
    return made;
}

bool TestCalendarStore::addOnThread(const std::string& vevent, bool occurrence) {
    ICalComponent* component = i_cal_component_new_from_string(vevent.c_str());
    if (!component) {
        m_problem = "not an iCalendar event: " + vevent;
        return false;
    }
    GError* error = nullptr;
    gchar* uid = nullptr;
    bool made = false;
    if (occurrence) {
        // As an invitation to the changed occurrence brings it.
        ICalComponent* calendar = i_cal_component_new_vcalendar();
        i_cal_component_add_property(calendar, i_cal_property_new_method(I_CAL_METHOD_PUBLISH));
        i_cal_component_add_component(calendar, component);
        made = e_cal_client_receive_objects_sync(static_cast<ECalClient*>(m_client), calendar,
                                                 E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
        g_object_unref(calendar);
    } else {
        made = e_cal_client_create_object_sync(static_cast<ECalClient*>(m_client), component,
                                               E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, &error);
    }
    g_free(uid);
    g_object_unref(component);
    if (!made) m_problem = "the event was refused: " + message(error);
    return made;
}

} // namespace tovrin

namespace tovrin {

bool TestCalendarStore::addOwnAddress(const std::string& address) {
    if (!m_registry || m_identity) return false;
    bool made = false;
    run([&] { made = addOwnAddressOnThread(address); });
    return made;
}

bool TestCalendarStore::addOwnAddressOnThread(const std::string& address) {
    GError* error = nullptr;
    ESource* source = e_source_new(nullptr, nullptr, &error);
    if (!source) {
        m_problem = message(error);
        return false;
    }
    m_identity = source;
    e_source_set_display_name(source, address.c_str());
    e_source_mail_identity_set_address(
        static_cast<ESourceMailIdentity*>(e_source_get_extension(source, E_SOURCE_EXTENSION_MAIL_IDENTITY)),
        address.c_str());
    if (!e_source_registry_commit_source_sync(static_cast<ESourceRegistry*>(m_registry), source, nullptr, &error)) {
        m_problem = "the mail account was not made: " + message(error);
        return false;
    }
    return true;
}

} // namespace tovrin
