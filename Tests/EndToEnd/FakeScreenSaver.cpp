#include "EndToEnd/FakeScreenSaver.hpp"

#include <gio/gio.h>

namespace tovrin {
namespace {

constexpr const char* screenSaverInterface = R"(<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg name="application_name" type="s" direction="in"/>
      <arg name="reason_for_inhibit" type="s" direction="in"/>
      <arg name="cookie" type="u" direction="out"/>
    </method>
    <method name="UnInhibit"><arg name="cookie" type="u" direction="in"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>
</node>)";

} // namespace

struct ScreenSaverCallbacks {
    static void methodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer user) {
        auto& saver = *static_cast<FakeScreenSaver*>(user);
        std::lock_guard lock(saver.m_mutex);
        FakeScreenSaver::Call call{.method = method};
        if (call.method == "Inhibit") {
            const gchar* application = nullptr;
            const gchar* reason = nullptr;
            g_variant_get(parameters, "(&s&s)", &application, &reason);
            call.application = application;
            call.reason = reason;
            call.cookie = ++saver.m_lastCookie;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", call.cookie));
        } else {
            g_variant_get(parameters, "(u)", &call.cookie);
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
        saver.m_calls.push_back(std::move(call));
        saver.m_changed.notify_all();
    }

    static void acquired(GDBusConnection*, const gchar*, gpointer user) {
        auto& saver = *static_cast<FakeScreenSaver*>(user);
        std::lock_guard lock(saver.m_mutex);
        saver.m_owned = true;
        saver.m_changed.notify_all();
    }

    static void lost(GDBusConnection*, const gchar*, gpointer user) {
        auto& saver = *static_cast<FakeScreenSaver*>(user);
        std::lock_guard lock(saver.m_mutex);
        saver.m_failed = true;
        saver.m_changed.notify_all();
    }
};

FakeScreenSaver::FakeScreenSaver() {
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    m_thread = std::thread([this] { serve(); });
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_owned || m_failed; });
}

FakeScreenSaver::~FakeScreenSaver() {
    g_main_loop_quit(m_loop);
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void FakeScreenSaver::serve() {
    g_main_context_push_thread_default(m_context);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        std::lock_guard lock(m_mutex);
        m_failed = true;
        m_changed.notify_all();
        g_main_context_pop_thread_default(m_context);
        return;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(screenSaverInterface, nullptr);
    static const GDBusInterfaceVTable table = {&ScreenSaverCallbacks::methodCall, nullptr, nullptr, {}};
    const guint registration = g_dbus_connection_register_object(bus, "/org/freedesktop/ScreenSaver",
                                                                 node->interfaces[0], &table, this, nullptr, nullptr);
    const guint owner =
        g_bus_own_name_on_connection(bus, "org.freedesktop.ScreenSaver", G_BUS_NAME_OWNER_FLAGS_NONE,
                                     &ScreenSaverCallbacks::acquired, &ScreenSaverCallbacks::lost, this, nullptr);
    g_main_loop_run(m_loop);
    g_bus_unown_name(owner);
    g_dbus_connection_unregister_object(bus, registration);
    g_dbus_node_info_unref(node);
    g_object_unref(bus);
    g_main_context_pop_thread_default(m_context);
}

bool FakeScreenSaver::isServing() const {
    std::lock_guard lock(m_mutex);
    return m_owned;
}

std::vector<FakeScreenSaver::Call> FakeScreenSaver::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

bool FakeScreenSaver::waitFor(const std::function<bool(const std::vector<Call>&)>& done,
                              std::chrono::milliseconds timeLimit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeLimit, [&] { return done(m_calls); });
}

} // namespace tovrin
