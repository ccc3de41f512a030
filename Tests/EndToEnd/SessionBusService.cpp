#include "EndToEnd/SessionBusService.hpp"

#include <gio/gio.h>

namespace tovrin {

struct SessionBusCallbacks {
    static void methodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer user) {
        static_cast<SessionBusService*>(user)->m_answer(method, parameters, invocation);
    }

    static void settle(gpointer user, bool owned) {
        auto& service = *static_cast<SessionBusService*>(user);
        std::lock_guard lock(service.m_mutex);
        (owned ? service.m_owned : service.m_failed) = true;
        service.m_settled.notify_all();
    }
    static void acquired(GDBusConnection*, const gchar*, gpointer user) { settle(user, true); }
    static void lost(GDBusConnection*, const gchar*, gpointer user) { settle(user, false); }
};

SessionBusService::SessionBusService(std::string name, std::string path, std::string interfaceXML, Answer answer,
                                     std::string busAddress)
    : m_name(std::move(name))
    , m_path(std::move(path))
    , m_interfaceXML(std::move(interfaceXML))
    , m_answer(std::move(answer))
    , m_busAddress(std::move(busAddress)) {
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    m_thread = std::thread([this] { serve(); });
    std::unique_lock lock(m_mutex);
    m_settled.wait_for(lock, std::chrono::seconds(5), [this] { return m_owned || m_failed; });
}

SessionBusService::~SessionBusService() {
    g_main_loop_quit(m_loop);
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void SessionBusService::serve() {
    g_main_context_push_thread_default(m_context);
    GError* error = nullptr;
    GDBusConnection* bus = m_busAddress.empty()
                               ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error)
                               : g_dbus_connection_new_for_address_sync(
                                     m_busAddress.c_str(),
                                     GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                     nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        SessionBusCallbacks::settle(this, false);
        g_main_context_pop_thread_default(m_context);
        return;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(m_interfaceXML.c_str(), nullptr);
    static const GDBusInterfaceVTable table = {&SessionBusCallbacks::methodCall, nullptr, nullptr, {}};
    const guint registration =
        g_dbus_connection_register_object(bus, m_path.c_str(), node->interfaces[0], &table, this, nullptr, nullptr);
    const guint owner =
        g_bus_own_name_on_connection(bus, m_name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                     &SessionBusCallbacks::acquired, &SessionBusCallbacks::lost, this, nullptr);
    g_main_loop_run(m_loop);
    g_bus_unown_name(owner);
    g_dbus_connection_unregister_object(bus, registration);
    g_dbus_node_info_unref(node);
    g_object_unref(bus);
    g_main_context_pop_thread_default(m_context);
}

bool SessionBusService::isServing() const {
    std::lock_guard lock(m_mutex);
    return m_owned;
}

} // namespace tovrin
