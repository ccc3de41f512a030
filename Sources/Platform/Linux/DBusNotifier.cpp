#include "Platform/Linux/DBusNotifier.hpp"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

#include <atomic>

namespace tovrin {
namespace {

constexpr int callTimeoutMilliseconds = 5000;

// Each notifier talks over a connection of its own, so that closing it touches nobody else's.
QString nextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("tovrin-notifications-%1").arg(++counter);
}

// The connection of that name, made now when there is none yet. A failed attempt is not kept,
// so that a bus that comes later is found by the next call.
QDBusConnection connectionFor(const std::optional<std::string>& address, const QString& name) {
    auto connection = address ? QDBusConnection::connectToBus(QString::fromStdString(*address), name)
                              : QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (!connection.isConnected()) QDBusConnection::disconnectFromBus(name);
    return connection;
}

QDBusMessage methodCall(const char* method) {
    return QDBusMessage::createMethodCall(DBusNotifier::service, DBusNotifier::path, DBusNotifier::service, method);
}

} // namespace

DBusNotifier::DBusNotifier(std::optional<std::string> busAddress)
    : m_busAddress(std::move(busAddress))
    , m_connectionName(nextConnectionName()) {}

DBusNotifier::~DBusNotifier() {
    m_queue.post([name = m_connectionName] { QDBusConnection::disconnectFromBus(name); });
}

QString DBusNotifier::escapedMarkup(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().replace(QStringLiteral("&quot;"), QStringLiteral("\""));
}

QDBusMessage DBusNotifier::notifyMessage(const Notification& notification, std::uint32_t replacesID, bool markup) {
    QDBusMessage message = methodCall("Notify");
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tovrin"));
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    const QString body = markup ? escapedMarkup(notification.body) : QString::fromStdString(notification.body);
    message << QStringLiteral("Tovrin") << static_cast<quint32>(replacesID) << QStringLiteral("tovrin")
            << QString::fromStdString(notification.title) << body << QStringList() << hints << static_cast<qint32>(-1);
    return message;
}

bool DBusNotifier::serviceAnswers() {
    auto connection = connectionFor(m_busAddress, m_connectionName);
    if (!connection.isConnected()) return false;
    const auto reply = connection.call(methodCall("GetServerInformation"), QDBus::Block, callTimeoutMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool DBusNotifier::readsMarkup() {
    if (m_markup) return *m_markup;
    auto connection = connectionFor(m_busAddress, m_connectionName);
    const auto reply = connection.call(methodCall("GetCapabilities"), QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    m_markup = reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
    return *m_markup;
}

void DBusNotifier::readStatus(std::function<void(int status)> completion) {
    m_queue.post([this, completion = std::move(completion)] {
        completion(serviceAnswers() ? Notifier::authorized : Notifier::denied);
    });
}

void DBusNotifier::requestAuthorization(std::function<void(bool granted, Failure failure)> completion) {
    m_queue.post([this, completion = std::move(completion)] { completion(serviceAnswers(), std::nullopt); });
}

void DBusNotifier::post(const Notification& notification, std::function<void(Failure failure)> completion) {
    m_queue.post([this, notification, completion = std::move(completion)] {
        auto connection = connectionFor(m_busAddress, m_connectionName);
        if (!connection.isConnected()) {
            completion("no session bus: " + connection.lastError().message().toStdString());
            return;
        }
        const auto found = m_shownAs.find(notification.identifier);
        const std::uint32_t replaces = found == m_shownAs.end() ? 0 : found->second;
        const auto reply = connection.call(notifyMessage(notification, replaces, readsMarkup()), QDBus::Block,
                                           callTimeoutMilliseconds);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            completion(reply.errorMessage().isEmpty() ? std::string("the notification service did not answer")
                                                      : reply.errorMessage().toStdString());
            return;
        }
        if (!reply.arguments().isEmpty()) m_shownAs[notification.identifier] = reply.arguments().first().toUInt();
        completion(std::nullopt);
    });
}

} // namespace tovrin
