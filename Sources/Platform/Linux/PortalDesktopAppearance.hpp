#pragma once

#include <QDBusConnection>
#include <QObject>

#include "OrvelCore/Platform/DesktopAppearance.hpp"

class QDBusVariant;

namespace tovrin {

// The desktop's appearance through the settings portal on the session bus
// (org.freedesktop.portal.Settings): the colour scheme and GNOME's enable-animations.
// Without a bus or a portal both values are absent. Make and use it on the main thread.
// `bus` is the session bus unless the caller gives another.
class PortalDesktopAppearance final : public QObject, public DesktopAppearance {
    Q_OBJECT
public:
    explicit PortalDesktopAppearance(QDBusConnection bus = QDBusConnection::sessionBus());
    DesktopAppearanceValues read() override;
    void watch(std::function<void(DesktopAppearanceValues)> onChange) override;

private Q_SLOTS:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QDBusConnection m_bus;
    DesktopAppearanceValues m_values;
    std::function<void(DesktopAppearanceValues)> m_onChange;
    bool m_subscribed = false;
};

} // namespace tovrin
