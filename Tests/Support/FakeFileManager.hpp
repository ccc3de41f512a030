#pragma once

// org.freedesktop.FileManager1 on the session bus of a test, as a file manager offers it. It
// answers on a thread and a bus connection of its own, so that the program under test may
// block on its call from the main thread, and keeps the addresses it was asked to show.
// Header only: it needs Qt's D-Bus module, which only the desktop tests link.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QThread>

#include <mutex>
#include <string>
#include <vector>

namespace tovrin {

class FakeFileManager {
public:
    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* path = "/org/freedesktop/FileManager1";

    FakeFileManager()
        : m_name(QStringLiteral("tovrin-fake-file-manager-%1").arg(reinterpret_cast<quintptr>(this))),
          m_object(*this) {
        m_thread.start();
        m_object.moveToThread(&m_thread);
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name);
        if (!bus.isConnected()) return;
        if (!bus.registerVirtualObject(QString::fromLatin1(path), &m_object)) return;
        m_available = bus.registerService(QString::fromLatin1(service));
    }

    ~FakeFileManager() {
        {
            QDBusConnection bus(m_name);
            if (m_available) bus.unregisterService(QString::fromLatin1(service));
            bus.unregisterObject(QString::fromLatin1(path));
        }
        QDBusConnection::disconnectFromBus(m_name);
        m_thread.quit();
        m_thread.wait();
    }

    FakeFileManager(const FakeFileManager&) = delete;
    FakeFileManager& operator=(const FakeFileManager&) = delete;

    // False when the bus is missing or another file manager holds the name.
    bool available() const { return m_available; }

    // Each call as "ShowItems <uri>" or "ShowFolders <uri>", one line per address, in order.
    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    class Object final : public QDBusVirtualObject {
    public:
        explicit Object(FakeFileManager& owner)
            : m_owner(owner) {}

        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            if (message.type() != QDBusMessage::MethodCallMessage ||
                message.interface() != QLatin1String(service))
                return false;
            const QString member = message.member();
            if (member != QLatin1String("ShowItems") && member != QLatin1String("ShowFolders") &&
                member != QLatin1String("ShowItemProperties")) {
                connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
                return true;
            }
            const auto arguments = message.arguments();
            {
                std::lock_guard lock(m_owner.m_mutex);
                if (!arguments.isEmpty())
                    for (const QString& uri : arguments.front().toStringList())
                        m_owner.m_calls.push_back(member.toStdString() + " " + uri.toStdString());
            }
            connection.send(message.createReply());
            return true;
        }

        QString introspect(const QString&) const override {
            return QStringLiteral(
                "<interface name=\"org.freedesktop.FileManager1\">"
                "<method name=\"ShowFolders\"><arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method>"
                "<method name=\"ShowItems\"><arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method>"
                "<method name=\"ShowItemProperties\"><arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method>"
                "</interface>");
        }

    private:
        FakeFileManager& m_owner;
    };

    QString m_name;
    QThread m_thread;
    Object m_object;
    bool m_available = false;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

} // namespace tovrin
