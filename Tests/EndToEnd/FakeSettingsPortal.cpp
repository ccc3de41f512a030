#include "EndToEnd/FakeSettingsPortal.hpp"

#include <gio/gio.h>

#include <string_view>

namespace tovrin {
namespace {

constexpr const char* settingsInterface = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg name="namespace" type="s" direction="in"/>
      <arg name="key" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg name="namespace" type="s"/><arg name="key" type="s"/><arg name="value" type="v"/>
    </signal>
  </interface>
</node>)";

} // namespace

struct SettingsPortalCallbacks {
    static void methodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer user) {
        const auto& portal = *static_cast<FakeSettingsPortal*>(user);
        const gchar* nameSpace = nullptr;
        const gchar* key = nullptr;
        g_variant_get(parameters, "(&s&s)", &nameSpace, &key);
        if (std::string_view(nameSpace) != "org.freedesktop.appearance" || std::string_view(key) != "color-scheme") {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                       "Requested setting not found");
            return;
        }
        // Read wraps the value in a second variant.
        GVariant* value = g_variant_new_variant(g_variant_new_uint32(portal.m_colorScheme));
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    }

    static void acquired(GDBusConnection*, const gchar*, gpointer user) {
        auto& portal = *static_cast<FakeSettingsPortal*>(user);
        std::lock_guard lock(portal.m_mutex);
        portal.m_owned = true;
        portal.m_changed.notify_all();
    }

    static void lost(GDBusConnection*, const gchar*, gpointer user) {
        auto& portal = *static_cast<FakeSettingsPortal*>(user);
        std::lock_guard lock(portal.m_mutex);
        portal.m_failed = true;
        portal.m_changed.notify_all();
    }
};

FakeSettingsPortal::FakeSettingsPortal(std::uint32_t colorScheme)
    : m_colorScheme(colorScheme) {
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    m_thread = std::thread([this] { serve(); });
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_owned || m_failed; });
}

FakeSettingsPortal::~FakeSettingsPortal() {
    g_main_loop_quit(m_loop);
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void FakeSettingsPortal::serve() {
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
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(settingsInterface, nullptr);
    static const GDBusInterfaceVTable table = {&SettingsPortalCallbacks::methodCall, nullptr, nullptr, {}};
    const guint registration = g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop",
                                                                 node->interfaces[0], &table, this, nullptr, nullptr);
    // Without replacing: a real portal that already runs keeps the name, and the test skips.
    const guint owner =
        g_bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                     &SettingsPortalCallbacks::acquired, &SettingsPortalCallbacks::lost, this, nullptr);
    g_main_loop_run(m_loop);
    g_bus_unown_name(owner);
    g_dbus_connection_unregister_object(bus, registration);
    g_dbus_node_info_unref(node);
    g_object_unref(bus);
    g_main_context_pop_thread_default(m_context);
}

bool FakeSettingsPortal::isServing() const {
    std::lock_guard lock(m_mutex);
    return m_owned;
}

} // namespace tovrin
