#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "EndToEnd/CaptureSupport.hpp"
#include "OrvelCore/Capture/SessionWatcher.hpp"
#include "Platform/Linux/DBusSessionEvents.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
namespace ct = capturetest;

constexpr const char* sessionPath = "/org/freedesktop/login1/session/tovrin_test";

// A bus of the test's own that stands in for the system bus.
class PrivateSystemBus {
public:
    PrivateSystemBus() {
        // The daemon's own output stays open in its child, so it is read from files.
        const std::string address = m_folder / "address";
        const std::string pid = m_folder / "pid";
        ct::run("dbus-daemon --session --fork --print-address=3 --print-pid=4 3>'" + address + "' 4>'" + pid +
                "' </dev/null >/dev/null 2>&1");
        std::ifstream(address) >> m_address;
        std::ifstream(pid) >> m_pid;
    }
    ~PrivateSystemBus() {
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
    }
    bool running() const { return !m_address.empty() && m_pid > 0; }
    const std::string& address() const { return m_address; }

private:
    TemporaryFolder m_folder;
    std::string m_address;
    pid_t m_pid = -1;
};

// The part of logind the program talks to: this process's session, its LockedHint, and
// the signals of sleep, lock and deactivation.
class FakeLogind {
public:
    explicit FakeLogind(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        m_connection = dbus_connection_open_private(address.c_str(), &error);
        if (m_connection) dbus_bus_register(m_connection, &error);
        if (m_connection) dbus_bus_request_name(m_connection, "org.freedesktop.login1", 0, &error);
        dbus_error_free(&error);
        dbus_connection_add_filter(
            m_connection,
            [](DBusConnection*, DBusMessage* message, void* self) {
                return static_cast<FakeLogind*>(self)->answer(message);
            },
            this, nullptr);
        // One thread owns the connection: it answers calls and sends the queued signals, since
        // a second thread that sends on a connection being read can wait a long time for it.
        m_thread = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                dbus_connection_read_write_dispatch(m_connection, 10);
                std::lock_guard lock(m_outgoingMutex);
                if (m_outgoing.empty()) continue;
                for (DBusMessage* message : m_outgoing) {
                    dbus_connection_send(m_connection, message, nullptr);
                    dbus_message_unref(message);
                }
                m_outgoing.clear();
                dbus_connection_flush(m_connection);
                m_sent.notify_all();
            }
        });
    }
    ~FakeLogind() {
        m_thread = {};
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
    }

    std::atomic<bool> locked = false;

    void emit(const char* path, const char* interface, const char* member, std::optional<bool> argument) {
        DBusMessage* signal = dbus_message_new_signal(path, interface, member);
        if (argument) {
            const dbus_bool_t value = *argument ? TRUE : FALSE;
            dbus_message_append_args(signal, DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID);
        }
        send(signal);
    }

    void emitInactive() {
        DBusMessage* signal =
            dbus_message_new_signal(sessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
        DBusMessageIter arguments, changes, entry, variant, invalidated;
        dbus_message_iter_init_append(signal, &arguments);
        const char* interface = "org.freedesktop.login1.Session";
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &interface);
        dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &changes);
        dbus_message_iter_open_container(&changes, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        const char* key = "Active";
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &variant);
        const dbus_bool_t no = FALSE;
        dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &no);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&changes, &entry);
        dbus_message_iter_close_container(&arguments, &changes);
        dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "s", &invalidated);
        dbus_message_iter_close_container(&arguments, &invalidated);
        send(signal);
    }

private:
    // Hands the signal to the connection's thread and waits until it went out.
    void send(DBusMessage* signal) {
        std::unique_lock lock(m_outgoingMutex);
        m_outgoing.push_back(signal);
        m_sent.wait(lock, [&] { return m_outgoing.empty(); });
    }

    DBusHandlerResult answer(DBusMessage* message) {
        DBusMessage* reply = nullptr;
        if (dbus_message_is_method_call(message, "org.freedesktop.login1.Manager", "GetSessionByPID")) {
            reply = dbus_message_new_method_return(message);
            dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &sessionPath, DBUS_TYPE_INVALID);
        } else if (dbus_message_is_method_call(message, "org.freedesktop.DBus.Properties", "Get")) {
            reply = dbus_message_new_method_return(message);
            DBusMessageIter arguments, variant;
            dbus_message_iter_init_append(reply, &arguments);
            dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, "b", &variant);
            const dbus_bool_t value = locked ? TRUE : FALSE;
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &value);
            dbus_message_iter_close_container(&arguments, &variant);
        } else {
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        }
        dbus_connection_send(m_connection, reply, nullptr);
        dbus_message_unref(reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    DBusConnection* m_connection = nullptr;
    std::mutex m_outgoingMutex;
    std::condition_variable m_sent;
    std::vector<DBusMessage*> m_outgoing;
    std::jthread m_thread;
};

TEST(CaptureSession, hearsSleepLockScreenSaverAndSwitchOverTheBuses) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus (run the tests under scripts/test-env)";
    PrivateSystemBus systemBus;
    ASSERT_TRUE(systemBus.running());
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address().c_str(), 1);
    FakeLogind logind(systemBus.address());

    ManualMainQueue queue;
    DBusSessionEvents events;
    std::vector<SessionWatcher::Event> seen;
    SessionWatcher watcher(events, queue, [&](SessionWatcher::Event event) { seen.push_back(event); });

    EXPECT_FALSE(SessionWatcher::isScreenLocked(events));
    logind.locked = true;
    EXPECT_TRUE(SessionWatcher::isScreenLocked(events));

    // Waking up and a screen saver that goes off are no announcements.
    logind.emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", false);
    logind.emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", true);
    logind.emit("/org/freedesktop/login1/session/other", "org.freedesktop.login1.Session", "Lock", std::nullopt);
    logind.emit(sessionPath, "org.freedesktop.login1.Session", "Lock", std::nullopt);
    logind.emitInactive();
    ct::run("dbus-send --session --type=signal /org/freedesktop/ScreenSaver org.freedesktop.ScreenSaver.ActiveChanged "
            "boolean:false");
    ct::run("dbus-send --session --type=signal /org/freedesktop/ScreenSaver org.freedesktop.ScreenSaver.ActiveChanged "
            "boolean:true");

    queue.runUntil([&] { return seen.size() >= 4; });
    std::this_thread::sleep_for(200ms);
    queue.runPending();
    using Event = SessionWatcher::Event;
    ASSERT_EQ(seen.size(), 4u);
    // The two buses are read one after the other, so only the order on each bus is certain.
    const std::vector<Event> systemOrder(seen.begin(), std::remove(seen.begin(), seen.end(), Event::screenSaver));
    EXPECT_EQ(systemOrder, (std::vector<Event>{Event::willSleep, Event::screenLocked, Event::sessionResigned}));
}

TEST(CaptureSession, withoutLogindNothingIsLocked) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus (run the tests under scripts/test-env)";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tovrin-system-bus", 1);
    DBusSessionEvents events;
    EXPECT_FALSE(events.lockedHint());
    EXPECT_FALSE(SessionWatcher::isScreenLocked(events));
}

} // namespace
} // namespace tovrin
