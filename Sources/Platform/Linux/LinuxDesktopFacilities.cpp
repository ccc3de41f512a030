#include "Platform/Linux/LinuxDesktopFacilities.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <gio/gio.h>
#include <pulse/pulseaudio.h>

#include <memory>
#include <string>

namespace tovrin {
namespace {

// XF86XK_Fn, the keysym that keyboards with an Fn key report (the header's own macro is
// undefined again at its end).
constexpr KeySym fnKeysym = 0x10081000 + 0x1D0;

struct DisplayCloser {
    void operator()(::Display* display) const { XCloseDisplay(display); }
};

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};

// Asks the bus daemon whether `name` has an owner now or can be started on demand.
bool busNameIsAvailable(GDBusConnection* bus, const char* name) {
    GError* error = nullptr;
    std::unique_ptr<GVariant, VariantUnref> owned(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error));
    if (error) g_clear_error(&error);
    if (owned) {
        gboolean has = FALSE;
        g_variant_get(owned.get(), "(b)", &has);
        if (has) return true;
    }
    std::unique_ptr<GVariant, VariantUnref> activatable(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames", nullptr,
        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error));
    if (error) g_clear_error(&error);
    if (!activatable) return false;
    GVariantIter* names = nullptr;
    g_variant_get(activatable.get(), "(as)", &names);
    const gchar* each = nullptr;
    bool found = false;
    while (!found && g_variant_iter_loop(names, "&s", &each))
        found = std::string(each) == name;
    g_variant_iter_free(names);
    return found;
}

std::unique_ptr<GDBusConnection, ObjectUnref> sessionBus() {
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return nullptr; // never start a bus of our own
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error) g_clear_error(&error);
    return std::unique_ptr<GDBusConnection, ObjectUnref>(bus);
}

struct SoundQuery {
    pa_mainloop* loop = nullptr;
    bool ready = false;
    bool failed = false;
    bool listed = false;
    DesktopFacilities::Sound result;
};

void contextState(pa_context* context, void* user) {
    auto& query = *static_cast<SoundQuery*>(user);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: query.ready = true; break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: query.failed = true; break;
    default: break;
    }
}

void sourceListed(pa_context*, const pa_source_info* info, int end, void* user) {
    auto& query = *static_cast<SoundQuery*>(user);
    if (end) {
        query.listed = true;
        return;
    }
    if (info && info->monitor_of_sink == PA_INVALID_INDEX)
        query.result.microphones.push_back(info->name ? info->name : "");
}

} // namespace

DesktopFacilities::Display LinuxDesktopFacilities::display() {
    Display result;
    std::unique_ptr<::Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return result;
    result.reachable = true;
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(display.get(), "XInputExtension", &opcode, &event, &error)) {
        int major = 2, minor = 0;
        result.xinput2 = XIQueryVersion(display.get(), &major, &minor) == Success && major >= 2;
    }
    int major = 0, minor = 0;
    result.xtest = XTestQueryExtension(display.get(), &event, &error, &major, &minor);
    result.fnKey = XKeysymToKeycode(display.get(), fnKeysym) != 0;
    return result;
}

bool LinuxDesktopFacilities::accessibilityBus() {
    const auto bus = sessionBus();
    if (!bus) return false;
    GError* error = nullptr;
    std::unique_ptr<GVariant, VariantUnref> address(
        g_dbus_connection_call_sync(bus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                                    G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error));
    if (error) g_clear_error(&error);
    return address != nullptr;
}

DesktopFacilities::Sound LinuxDesktopFacilities::sound() {
    SoundQuery query;
    query.loop = pa_mainloop_new();
    if (!query.loop) return {};
    pa_context* context = pa_context_new(pa_mainloop_get_api(query.loop), "tovrin doctor");
    if (!context) {
        pa_mainloop_free(query.loop);
        return {};
    }
    pa_context_set_state_callback(context, &contextState, &query);
    const auto deadline = std::chrono::steady_clock::now() + soundTimeout;
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        pa_operation* listing = nullptr;
        while (!query.failed && !query.listed && std::chrono::steady_clock::now() < deadline) {
            if (query.ready && !listing) listing = pa_context_get_source_info_list(context, &sourceListed, &query);
            // Waits at most 0.1 s for the server, so that the deadline is looked at often.
            if (pa_mainloop_prepare(query.loop, 100 * 1000) < 0 || pa_mainloop_poll(query.loop) < 0 ||
                pa_mainloop_dispatch(query.loop) < 0)
                break;
        }
        if (listing) pa_operation_unref(listing);
        query.result.reachable = query.ready && query.listed;
        pa_context_disconnect(context);
    }
    pa_context_unref(context);
    pa_mainloop_free(query.loop);
    if (!query.result.reachable) return {};
    return query.result;
}

bool LinuxDesktopFacilities::secretService() {
    const auto bus = sessionBus();
    return bus && busNameIsAvailable(bus.get(), "org.freedesktop.secrets");
}

bool LinuxDesktopFacilities::trayHost() {
    const auto bus = sessionBus();
    if (!bus) return false;
    // A watcher alone shows nothing: a host (the panel that draws the icons) must have
    // registered with it.
    GError* error = nullptr;
    std::unique_ptr<GVariant, VariantUnref> reply(g_dbus_connection_call_sync(
        bus.get(), "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &error));
    if (error) g_clear_error(&error);
    if (!reply) return false;
    GVariant* boxed = nullptr;
    g_variant_get(reply.get(), "(v)", &boxed);
    std::unique_ptr<GVariant, VariantUnref> value(boxed);
    return value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value.get());
}

} // namespace tovrin
