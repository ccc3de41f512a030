#include "Platform/Linux/DBusIdleInhibitor.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

// One hold: the cookie once the screen saver has answered, and whether it has been ended.
struct DBusIdleInhibitor::Hold {
    std::optional<std::uint32_t> cookie;
    bool ended = false;
};

namespace {

QDBusMessage call(const char* method) {
    return QDBusMessage::createMethodCall(DBusIdleInhibitor::service, DBusIdleInhibitor::path,
                                          DBusIdleInhibitor::service, method);
}

} // namespace

DBusIdleInhibitor::DBusIdleInhibitor(std::string reason)
    : m_reason(std::move(reason)) {}

DBusIdleInhibitor::~DBusIdleInhibitor() = default;

std::function<void()> DBusIdleInhibitor::hold() {
    auto held = std::make_shared<Hold>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return [] {};
    QDBusMessage message = call("Inhibit");
    message << QStringLiteral("Tovrin") << QString::fromStdString(m_reason);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [held](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        const QDBusPendingReply<std::uint32_t> reply = *answered;
        if (reply.isError()) {
            // No screen saver on this desktop: there is nothing to keep awake through it.
            if (reply.error().type() != QDBusError::ServiceUnknown)
                Log::info("keep awake: " + reply.error().message().toStdString());
            return;
        }
        held->cookie = reply.value();
        if (held->ended) release(held);
    });
    return [held] {
        if (held->ended) return;
        held->ended = true;
        release(held);
    };
}

void DBusIdleInhibitor::release(const std::shared_ptr<Hold>& held) {
    const auto cookie = std::exchange(held->cookie, std::nullopt);
    if (!cookie) return;
    QDBusMessage message = call("UnInhibit");
    message << static_cast<quint32>(*cookie);
    QDBusConnection::sessionBus().asyncCall(message);
}

} // namespace tovrin
