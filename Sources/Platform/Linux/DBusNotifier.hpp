#pragma once

#include <QDBusMessage>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Platform/Notifier.hpp"

namespace tovrin {

// Notifications through the desktop's org.freedesktop.Notifications service. A notification
// posted under an identifier replaces the one last shown under it (the service's
// replaces_id). The service asks nobody for permission: it is "allowed" when it answers and
// "refused" when no service runs.
//
// Threading: as Notifier. The D-Bus calls block on the serial queue "tovrin.notifications",
// never on the caller's thread.
class DBusNotifier final : public Notifier {
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";

    // On the session bus, or on the bus at `busAddress` when one is given.
    explicit DBusNotifier(std::optional<std::string> busAddress = std::nullopt);
    ~DBusNotifier() override;
    DBusNotifier(const DBusNotifier&) = delete;
    DBusNotifier& operator=(const DBusNotifier&) = delete;

    void readStatus(std::function<void(int status)> completion) override;
    void requestAuthorization(std::function<void(bool granted, Failure failure)> completion) override;
    void post(const Notification& notification, std::function<void(Failure failure)> completion) override;

    // The Notify call of `notification`, replacing the notification numbered `replacesID` (0:
    // none). `markup` escapes the body for a service that reads markup in bodies.
    static QDBusMessage notifyMessage(const Notification& notification, std::uint32_t replacesID, bool markup);

    // `text` with the three characters a markup body must not hold raw written as entities.
    static QString escapedMarkup(const std::string& text);

private:
    bool serviceAnswers(); // the worker's
    bool readsMarkup();    // the worker's

    std::optional<std::string> m_busAddress;
    QString m_connectionName;
    std::optional<bool> m_markup;                   // the worker's, once asked
    std::map<std::string, std::uint32_t> m_shownAs; // the worker's: identifier → the service's number
    SerialQueue m_queue{"tovrin.notifications"};
};

} // namespace tovrin
