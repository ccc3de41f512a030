#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <initializer_list>
#include <string_view>

namespace tovrin {

// One method of an object served by hand, with the D-Bus signature its arguments must have.
struct DBusMethodSignature {
    std::string_view member;
    std::string_view signature;
};

inline constexpr const char* invalidArgsError = "org.freedesktop.DBus.Error.InvalidArgs";

// Any client on the session bus may call a served object, with any arguments: a method of
// `methods` whose arguments have another signature is answered with InvalidArgs and true is
// returned, so that the caller reads no argument of a shape it does not expect. False for a
// call whose arguments fit, and for a member the list does not name.
inline bool refusedWrongArguments(const QDBusMessage& message, const QDBusConnection& connection,
                                  std::initializer_list<DBusMethodSignature> methods) {
    const QString member = message.member();
    for (const auto& method : methods) {
        if (member != QLatin1String(method.member.data(), static_cast<qsizetype>(method.member.size()))) continue;
        const QString wanted = QString::fromLatin1(method.signature.data(), static_cast<qsizetype>(method.signature.size()));
        if (message.signature() == wanted) return false;
        connection.send(message.createErrorReply(
            QString::fromLatin1(invalidArgsError),
            QStringLiteral("%1 takes arguments (%2), not (%3)").arg(member, wanted, message.signature())));
        return true;
    }
    return false;
}

} // namespace tovrin
