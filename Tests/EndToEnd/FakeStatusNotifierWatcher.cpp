#include "EndToEnd/FakeStatusNotifierWatcher.hpp"

#include <gio/gio.h>

#include <chrono>
#include <optional>

namespace tovrin {
namespace {

constexpr const char* watcherInterface = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

GDBusConnection* testBus() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error) g_clear_error(&error);
    return bus;
}

// The menu's layout: (revision, (id, properties, children)).
GVariant* layoutOf(GDBusConnection* bus, const std::string& item) {
    GError* error = nullptr;
    const char* properties[] = {"label", "type", "enabled", "visible", nullptr};
    GVariant* reply = g_dbus_connection_call_sync(bus, item.c_str(), "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                                  g_variant_new("(ii^as)", 0, -1, properties), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (error) g_clear_error(&error);
    return reply;
}

// Visits the entries under `node`, an (id, properties, children) triple: visit(id, label, entry).
template <class Visit>
void forEachChild(GVariant* node, Visit visit) {
    GVariant* children = g_variant_get_child_value(node, 2);
    for (gsize index = 0; index < g_variant_n_children(children); ++index) {
        GVariant* boxed = g_variant_get_child_value(children, index);
        GVariant* entry = g_variant_get_variant(boxed);
        gint32 id = 0;
        GVariant* entryProperties = nullptr;
        GVariant* grandchildren = nullptr;
        g_variant_get(entry, "(i@a{sv}@av)", &id, &entryProperties, &grandchildren);
        const gchar* label = nullptr;
        const gchar* type = nullptr;
        g_variant_lookup(entryProperties, "label", "&s", &label);
        g_variant_lookup(entryProperties, "type", "&s", &type);
        if (!(type && std::string(type) == "separator")) visit(id, label ? std::string(label) : std::string(), entry);
        g_variant_unref(grandchildren);
        g_variant_unref(entryProperties);
        g_variant_unref(entry);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
}

// The top-level entries of a layout reply (revision, root).
template <class Visit>
void forEachEntry(GVariant* layout, Visit visit) {
    GVariant* root = g_variant_get_child_value(layout, 1);
    forEachChild(root, visit);
    g_variant_unref(root);
}

std::string withoutMnemonic(std::string label) {
    std::string result;
    for (std::size_t index = 0; index < label.size(); ++index) {
        if (label[index] == '_' && index + 1 < label.size() && label[index + 1] != '_') continue;
        result += label[index];
    }
    return result;
}

// Every row under `node`, separators and submenus included; hidden rows left out.
std::vector<FakeStatusNotifierWatcher::MenuRow> rowsUnder(GVariant* node) {
    std::vector<FakeStatusNotifierWatcher::MenuRow> rows;
    GVariant* children = g_variant_get_child_value(node, 2);
    for (gsize index = 0; index < g_variant_n_children(children); ++index) {
        GVariant* boxed = g_variant_get_child_value(children, index);
        GVariant* entry = g_variant_get_variant(boxed);
        GVariant* entryProperties = g_variant_get_child_value(entry, 1);
        const gchar* label = nullptr;
        const gchar* type = nullptr;
        gboolean enabled = TRUE;
        gboolean visible = TRUE;
        g_variant_lookup(entryProperties, "label", "&s", &label);
        g_variant_lookup(entryProperties, "type", "&s", &type);
        g_variant_lookup(entryProperties, "enabled", "b", &enabled);
        g_variant_lookup(entryProperties, "visible", "b", &visible);
        if (visible) {
            rows.push_back({.label = withoutMnemonic(label ? label : ""),
                            .separator = type && std::string(type) == "separator",
                            .enabled = enabled != FALSE,
                            .children = rowsUnder(entry)});
        }
        g_variant_unref(entryProperties);
        g_variant_unref(entry);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    return rows;
}

} // namespace

struct WatcherCallbacks {
    static void methodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                           GVariant*, GDBusMethodInvocation* invocation, gpointer user) {
        auto& watcher = *static_cast<FakeStatusNotifierWatcher*>(user);
        if (std::string(method) == "RegisterStatusNotifierItem") {
            std::lock_guard lock(watcher.m_mutex);
            watcher.m_items.emplace_back(sender);
            watcher.m_changed.notify_all();
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                              gpointer user) {
        auto& watcher = *static_cast<FakeStatusNotifierWatcher*>(user);
        const std::string property = name;
        if (property == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
        if (property == "ProtocolVersion") return g_variant_new_int32(0);
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
        std::lock_guard lock(watcher.m_mutex);
        for (const auto& item : watcher.m_items)
            g_variant_builder_add(&builder, "s", item.c_str());
        return g_variant_builder_end(&builder);
    }

    static void newLabel(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* arguments,
                         gpointer user) {
        auto& watcher = *static_cast<FakeStatusNotifierWatcher*>(user);
        const gchar* label = nullptr;
        if (!g_variant_is_of_type(arguments, G_VARIANT_TYPE("(ss)"))) return;
        g_variant_get(arguments, "(&s&s)", &label, nullptr);
        std::lock_guard lock(watcher.m_mutex);
        watcher.m_labels.emplace_back(label);
        watcher.m_changed.notify_all();
    }

    static void acquired(GDBusConnection*, const gchar*, gpointer user) {
        auto& watcher = *static_cast<FakeStatusNotifierWatcher*>(user);
        std::lock_guard lock(watcher.m_mutex);
        watcher.m_owned = true;
        watcher.m_changed.notify_all();
    }

    static void lost(GDBusConnection*, const gchar*, gpointer user) {
        auto& watcher = *static_cast<FakeStatusNotifierWatcher*>(user);
        std::lock_guard lock(watcher.m_mutex);
        watcher.m_failed = true;
        watcher.m_changed.notify_all();
    }
};

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher() {
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    m_thread = std::thread([this] { serve(); });
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_owned || m_failed; });
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    g_main_loop_quit(m_loop);
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void FakeStatusNotifierWatcher::serve() {
    g_main_context_push_thread_default(m_context);
    m_bus = testBus();
    if (!m_bus) {
        std::lock_guard lock(m_mutex);
        m_failed = true;
        m_changed.notify_all();
        g_main_context_pop_thread_default(m_context);
        return;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(watcherInterface, nullptr);
    static const GDBusInterfaceVTable table = {&WatcherCallbacks::methodCall, &WatcherCallbacks::property, nullptr, {}};
    const guint registration = g_dbus_connection_register_object(m_bus, "/StatusNotifierWatcher", node->interfaces[0],
                                                                 &table, this, nullptr, nullptr);
    const guint owner =
        g_bus_own_name_on_connection(m_bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                                     &WatcherCallbacks::acquired, &WatcherCallbacks::lost, this, nullptr);
    const guint labels = g_dbus_connection_signal_subscribe(m_bus, nullptr, "org.kde.StatusNotifierItem",
                                                            "XAyatanaNewLabel", nullptr, nullptr,
                                                            G_DBUS_SIGNAL_FLAGS_NONE, &WatcherCallbacks::newLabel,
                                                            this, nullptr);
    g_main_loop_run(m_loop);
    g_dbus_connection_signal_unsubscribe(m_bus, labels);
    g_bus_unown_name(owner);
    g_dbus_connection_unregister_object(m_bus, registration);
    g_dbus_node_info_unref(node);
    g_object_unref(m_bus);
    g_main_context_pop_thread_default(m_context);
}

bool FakeStatusNotifierWatcher::isServing() const {
    std::lock_guard lock(m_mutex);
    return m_owned;
}

std::vector<std::string> FakeStatusNotifierWatcher::items() const {
    std::lock_guard lock(m_mutex);
    return m_items;
}

bool FakeStatusNotifierWatcher::waitForItem(std::chrono::milliseconds timeLimit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeLimit, [this] { return !m_items.empty(); });
}

std::vector<std::string> FakeStatusNotifierWatcher::menuLabels(const std::string& item) {
    std::vector<std::string> labels;
    GDBusConnection* bus = testBus();
    if (!bus) return labels;
    if (GVariant* layout = layoutOf(bus, item)) {
        forEachEntry(layout, [&](gint32, const std::string& label, GVariant*) {
            labels.push_back(withoutMnemonic(label));
        });
        g_variant_unref(layout);
    }
    g_object_unref(bus);
    return labels;
}

std::vector<FakeStatusNotifierWatcher::MenuRow> FakeStatusNotifierWatcher::menu(const std::string& item) {
    std::vector<MenuRow> rows;
    GDBusConnection* bus = testBus();
    if (!bus) return rows;
    if (GVariant* layout = layoutOf(bus, item)) {
        GVariant* root = g_variant_get_child_value(layout, 1);
        rows = rowsUnder(root);
        g_variant_unref(root);
        g_variant_unref(layout);
    }
    g_object_unref(bus);
    return rows;
}

bool FakeStatusNotifierWatcher::clickMenuEntry(const std::string& item, const std::string& label) {
    return clickMenuPath(item, {label});
}

bool FakeStatusNotifierWatcher::clickMenuPath(const std::string& item, const std::vector<std::string>& labels) {
    GDBusConnection* bus = testBus();
    if (!bus) return false;
    std::optional<gint32> found;
    if (GVariant* layout = layoutOf(bus, item)) {
        // Down the submenus one label at a time.
        GVariant* node = g_variant_get_child_value(layout, 1);
        for (std::size_t depth = 0; node && depth < labels.size(); ++depth) {
            const std::string& label = labels[depth];
            GVariant* next = nullptr;
            forEachChild(node, [&](gint32 id, const std::string& text, GVariant* entry) {
                const std::string shown = withoutMnemonic(text);
                if (next || !(shown == label || shown.rfind(label + " — ", 0) == 0)) return;
                next = g_variant_ref(entry);
                if (depth + 1 == labels.size()) found = id;
            });
            g_variant_unref(node);
            node = next;
        }
        if (node) g_variant_unref(node);
        g_variant_unref(layout);
    }
    bool sent = false;
    if (found) {
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(bus, item.c_str(), "/MenuBar", "com.canonical.dbusmenu", "Event",
                                        g_variant_new("(isvu)", *found, "clicked", g_variant_new_int32(0), 0u), nullptr,
                                        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (error) g_clear_error(&error);
        if (reply) {
            sent = true;
            g_variant_unref(reply);
        }
    }
    g_object_unref(bus);
    return sent;
}

bool FakeStatusNotifierWatcher::aboutToShow(const std::string& item) {
    GDBusConnection* bus = testBus();
    if (!bus) return false;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, item.c_str(), "/MenuBar", "com.canonical.dbusmenu", "AboutToShow",
                                                  g_variant_new("(i)", 0), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                                                  nullptr, &error);
    if (error) g_clear_error(&error);
    if (reply) g_variant_unref(reply);
    g_object_unref(bus);
    return reply != nullptr;
}

namespace {

// A connection of its own to the session bus, as another program has.
GDBusConnection* privateBus() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return nullptr;
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (error) g_clear_error(&error);
    g_free(address);
    return bus;
}

GVariant* wholeLayoutArguments() {
    const char* properties[] = {"label", "type", "enabled", "visible", nullptr};
    return g_variant_new("(ii^as)", 0, -1, properties);
}

} // namespace

FakeStatusNotifierWatcher::MenuFlood::MenuFlood(const std::string& item, int count)
    : m_item(item)
    , m_bus(privateBus()) {
    if (!m_bus) return;
    m_sent = true;
    for (int index = 0; index < 2 * count && m_sent; ++index) {
        const bool show = index < count;
        GDBusMessage* message = g_dbus_message_new_method_call(item.c_str(), "/MenuBar", "com.canonical.dbusmenu",
                                                               show ? "AboutToShow" : "GetLayout");
        g_dbus_message_set_body(message, show ? g_variant_new("(i)", 0) : wholeLayoutArguments());
        // Sent as a call, so the item answers each, but nobody waits for the answers.
        m_sent = g_dbus_connection_send_message(m_bus, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
        g_object_unref(message);
    }
    if (m_sent) m_sent = g_dbus_connection_flush_sync(m_bus, nullptr, nullptr);
}

FakeStatusNotifierWatcher::MenuFlood::~MenuFlood() {
    if (!m_bus) return;
    g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
    g_object_unref(m_bus);
}

bool FakeStatusNotifierWatcher::MenuFlood::waitUntilAnswered(std::chrono::milliseconds timeLimit) {
    if (!m_bus) return false;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(m_bus, m_item.c_str(), "/MenuBar", "com.canonical.dbusmenu",
                                                  "AboutToShow", g_variant_new("(i)", 0), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, int(timeLimit.count()), nullptr, &error);
    if (error) g_clear_error(&error);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

std::optional<std::chrono::milliseconds> FakeStatusNotifierWatcher::timedLayout(const std::string& item,
                                                                                std::chrono::milliseconds timeLimit) {
    GDBusConnection* bus = privateBus();
    if (!bus) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, item.c_str(), "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                                  wholeLayoutArguments(), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  int(timeLimit.count()), nullptr, &error);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (error) g_clear_error(&error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return std::nullopt;
    g_variant_unref(reply);
    return took;
}

std::string FakeStatusNotifierWatcher::callError(const std::string& item, const std::string& path,
                                                 const std::string& interface, const std::string& member,
                                                 const std::string& type, const std::string& arguments) {
    GError* error = nullptr;
    GVariant* parameters = g_variant_parse(G_VARIANT_TYPE(type.c_str()), arguments.c_str(), nullptr, nullptr, &error);
    if (!parameters) {
        const std::string text = std::string("(unparsed arguments: ") + error->message + ")";
        g_clear_error(&error);
        return text;
    }
    GDBusConnection* bus = testBus();
    if (!bus) {
        g_variant_unref(parameters);
        return "(no bus)";
    }
    GVariant* reply = g_dbus_connection_call_sync(bus, item.c_str(), path.c_str(), interface.c_str(), member.c_str(),
                                                  parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    std::string name;
    if (error) {
        gchar* remote = g_dbus_error_get_remote_error(error);
        name = remote ? remote : "(no answer)";
        g_free(remote);
        g_clear_error(&error);
    }
    if (reply) g_variant_unref(reply);
    g_object_unref(bus);
    return name;
}

namespace {

// Reads one of the item's properties and hands its value to `read`.
template <class Read>
void readItemProperty(const std::string& item, const char* name, Read read) {
    GDBusConnection* bus = testBus();
    if (!bus) return;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, item.c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        &error);
    if (error) g_clear_error(&error);
    if (reply) {
        GVariant* boxed = nullptr;
        g_variant_get(reply, "(v)", &boxed);
        read(boxed);
        g_variant_unref(boxed);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
}

} // namespace

std::string FakeStatusNotifierWatcher::toolTip(const std::string& item) {
    std::string text;
    readItemProperty(item, "ToolTip", [&](GVariant* value) {
        // (icon name, icon pixmaps, title, text): the title carries the tooltip's text.
        if (!g_variant_is_of_type(value, G_VARIANT_TYPE("(sa(iiay)ss)"))) return;
        const gchar* title = nullptr;
        const gchar* body = nullptr;
        g_variant_get(value, "(&sa(iiay)&s&s)", nullptr, nullptr, &title, &body);
        text = title && *title ? title : (body ? body : "");
    });
    return text;
}

std::string FakeStatusNotifierWatcher::label(const std::string& item) {
    std::string text;
    readItemProperty(item, "XAyatanaLabel", [&](GVariant* value) {
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) text = g_variant_get_string(value, nullptr);
    });
    return text;
}

std::vector<std::string> FakeStatusNotifierWatcher::announcedLabels() const {
    std::lock_guard lock(m_mutex);
    return m_labels;
}

std::vector<FakeStatusNotifierWatcher::IconImage> FakeStatusNotifierWatcher::icon(const std::string& item) {
    std::vector<IconImage> images;
    readItemProperty(item, "IconPixmap", [&](GVariant* value) {
        if (!g_variant_is_of_type(value, G_VARIANT_TYPE("a(iiay)"))) return;
        for (gsize index = 0; index < g_variant_n_children(value); ++index) {
            GVariant* entry = g_variant_get_child_value(value, index);
            IconImage image;
            GVariant* bytes = nullptr;
            g_variant_get(entry, "(ii@ay)", &image.width, &image.height, &bytes);
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
            image.pixels.assign(data, size);
            images.push_back(std::move(image));
            g_variant_unref(bytes);
            g_variant_unref(entry);
        }
    });
    return images;
}

} // namespace tovrin
