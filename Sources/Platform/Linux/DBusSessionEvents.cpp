#include "Platform/Linux/DBusSessionEvents.hpp"

#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

namespace {

constexpr const char* loginService = "org.freedesktop.login1";
constexpr const char* loginPath = "/org/freedesktop/login1";
constexpr const char* managerInterface = "org.freedesktop.login1.Manager";
constexpr const char* sessionInterface = "org.freedesktop.login1.Session";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
constexpr int callTimeoutMilliseconds = 1000;
constexpr int readSliceMilliseconds = 50;

struct MessageDeleter {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<DBusMessage, MessageDeleter>;

// The first argument of a message when it is a Boolean, or the Boolean inside a variant.
std::optional<bool> booleanIn(DBusMessageIter* iterator) {
    if (dbus_message_iter_get_arg_type(iterator) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(iterator, &inner);
        return booleanIn(&inner);
    }
    if (dbus_message_iter_get_arg_type(iterator) != DBUS_TYPE_BOOLEAN) return std::nullopt;
    dbus_bool_t value = FALSE;
    dbus_message_iter_get_basic(iterator, &value);
    return value != FALSE;
}

std::optional<bool> firstBoolean(DBusMessage* message) {
    DBusMessageIter iterator;
    if (!dbus_message_iter_init(message, &iterator)) return std::nullopt;
    return booleanIn(&iterator);
}

// In a PropertiesChanged signal (interface, {name: value}, invalidated), the Boolean value of `name`.
std::optional<bool> changedBoolean(DBusMessage* message, const char* name) {
    DBusMessageIter iterator;
    if (!dbus_message_iter_init(message, &iterator) || !dbus_message_iter_next(&iterator)) return std::nullopt;
    if (dbus_message_iter_get_arg_type(&iterator) != DBUS_TYPE_ARRAY) return std::nullopt;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&iterator, &entries);
    while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        const char* key = nullptr;
        if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) {
            dbus_message_iter_get_basic(&entry, &key);
            if (key && std::strcmp(key, name) == 0 && dbus_message_iter_next(&entry)) return booleanIn(&entry);
        }
        dbus_message_iter_next(&entries);
    }
    return std::nullopt;
}

} // namespace

// One private connection to a bus.
struct DBusSessionEvents::Bus {
    DBusConnection* connection = nullptr;

    static std::unique_ptr<Bus> open(DBusBusType type) {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* connection = dbus_bus_get_private(type, &error);
        dbus_error_free(&error);
        if (!connection) return nullptr;
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        auto bus = std::make_unique<Bus>();
        bus->connection = connection;
        return bus;
    }
    ~Bus() {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }

    void match(const std::string& rule) {
        DBusError error;
        dbus_error_init(&error);
        dbus_bus_add_match(connection, rule.c_str(), &error);
        if (dbus_error_is_set(&error))
            Log::warning(std::string("session: cannot listen for ") + rule + ": " + error.message);
        dbus_error_free(&error);
    }

    MessagePtr call(DBusMessage* request) {
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply =
            dbus_connection_send_with_reply_and_block(connection, request, callTimeoutMilliseconds, &error);
        dbus_message_unref(request);
        dbus_error_free(&error);
        return MessagePtr(reply);
    }
};

DBusSessionEvents::DBusSessionEvents() {
    static std::once_flag threadsReady;
    std::call_once(threadsReady, [] { dbus_threads_init_default(); });

    m_system = Bus::open(DBUS_BUS_SYSTEM);
    m_session = Bus::open(DBUS_BUS_SESSION);
    if (m_system) m_calls = Bus::open(DBUS_BUS_SYSTEM);
    if (m_system && m_calls) {
        m_sessionPath = findSessionPath();
        m_system->match(std::string("type='signal',interface='") + managerInterface + "',member='PrepareForSleep'");
        if (!m_sessionPath.empty()) {
            m_system->match(std::string("type='signal',interface='") + sessionInterface + "',member='Lock',path='" +
                            m_sessionPath + "'");
            m_system->match(std::string("type='signal',interface='") + propertiesInterface +
                            "',member='PropertiesChanged',path='" + m_sessionPath + "'");
        }
    }
    if (m_session) {
        for (const char* saver : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"}) {
            m_session->match(std::string("type='signal',interface='") + saver + "',member='ActiveChanged'");
        }
    }
    if (!m_system) Log::info("session: no system bus; sleep and lock notices are off");
    for (Bus* bus : {m_system.get(), m_session.get()}) {
        if (!bus) continue;
        dbus_connection_add_filter(
            bus->connection,
            [](DBusConnection*, DBusMessage* message, void* self) {
                static_cast<DBusSessionEvents*>(self)->handle(message);
                return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
            },
            this, nullptr);
    }
    m_reader = std::jthread([this](std::stop_token stop) { run(stop); });
}

DBusSessionEvents::~DBusSessionEvents() {
    m_reader.request_stop();
    if (m_reader.joinable()) m_reader.join();
}

std::string DBusSessionEvents::findSessionPath() {
    // The session of this process, else the one the environment names.
    DBusMessage* request = dbus_message_new_method_call(loginService, loginPath, managerInterface, "GetSessionByPID");
    const dbus_uint32_t pid = static_cast<dbus_uint32_t>(::getpid());
    dbus_message_append_args(request, DBUS_TYPE_UINT32, &pid, DBUS_TYPE_INVALID);
    std::lock_guard lock(m_callsMutex);
    MessagePtr reply = m_calls->call(request);
    if (!reply) {
        if (const char* id = std::getenv("XDG_SESSION_ID")) {
            request = dbus_message_new_method_call(loginService, loginPath, managerInterface, "GetSession");
            dbus_message_append_args(request, DBUS_TYPE_STRING, &id, DBUS_TYPE_INVALID);
            reply = m_calls->call(request);
        }
    }
    const char* path = nullptr;
    if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID) ||
        !path) {
        return {};
    }
    return path;
}

void DBusSessionEvents::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        bool any = false;
        for (Bus* bus : {m_system.get(), m_session.get()}) {
            if (!bus || !dbus_connection_get_is_connected(bus->connection)) continue;
            any = true;
            dbus_connection_read_write_dispatch(bus->connection, readSliceMilliseconds);
        }
        if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void DBusSessionEvents::handle(DBusMessage* message) {
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_SIGNAL) return;
    if (dbus_message_is_signal(message, managerInterface, "PrepareForSleep")) {
        if (firstBoolean(message).value_or(false)) announce(Event::preparingForSleep);
        return;
    }
    const char* path = dbus_message_get_path(message);
    const bool ourSession = path && !m_sessionPath.empty() && m_sessionPath == path;
    if (ourSession && dbus_message_is_signal(message, sessionInterface, "Lock")) {
        announce(Event::locked);
        return;
    }
    if (ourSession && dbus_message_is_signal(message, propertiesInterface, "PropertiesChanged")) {
        if (changedBoolean(message, "Active") == false) announce(Event::deactivated);
        return;
    }
    if (dbus_message_is_signal(message, "org.freedesktop.ScreenSaver", "ActiveChanged") ||
        dbus_message_is_signal(message, "org.gnome.ScreenSaver", "ActiveChanged")) {
        if (firstBoolean(message).value_or(false)) announce(Event::screenSaverStarted);
    }
}

void DBusSessionEvents::announce(Event event) {
    std::vector<std::function<void(Event)>> handlers;
    {
        std::lock_guard lock(m_handlersMutex);
        for (const auto& entry : m_handlers)
            handlers.push_back(entry.second);
    }
    for (const auto& handler : handlers)
        handler(event);
}

Connection DBusSessionEvents::subscribe(std::function<void(Event)> handler) {
    std::lock_guard lock(m_handlersMutex);
    const std::uint64_t id = ++m_lastHandler;
    m_handlers.emplace_back(id, std::move(handler));
    return Connection([this, id] {
        std::lock_guard removal(m_handlersMutex);
        std::erase_if(m_handlers, [id](const auto& entry) { return entry.first == id; });
    });
}

std::optional<bool> DBusSessionEvents::lockedHint() {
    if (!m_calls || m_sessionPath.empty()) return std::nullopt;
    DBusMessage* request =
        dbus_message_new_method_call(loginService, m_sessionPath.c_str(), propertiesInterface, "Get");
    const char* interface = sessionInterface;
    const char* property = "LockedHint";
    dbus_message_append_args(request, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    std::lock_guard lock(m_callsMutex);
    MessagePtr reply = m_calls->call(request);
    if (!reply || dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return std::nullopt;
    return firstBoolean(reply.get());
}

} // namespace tovrin
