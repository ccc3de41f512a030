#include "Platform/Linux/PortalDesktopAppearance.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace tovrin {
namespace {

const QString portalService = "org.freedesktop.portal.Desktop";
const QString portalPath = "/org/freedesktop/portal/desktop";
const QString settingsInterface = "org.freedesktop.portal.Settings";
const QString appearanceNamespace = "org.freedesktop.appearance";
const QString interfaceNamespace = "org.gnome.desktop.interface";

// The portal wraps a setting in one variant (ReadOne, the signal) or two (Read).
QVariant unwrapped(QVariant value) {
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<QVariant> readSetting(QDBusConnection& bus, const QString& nameSpace, const QString& key) {
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, "Read");
    call << nameSpace << key;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return unwrapped(reply.arguments().first());
}

void apply(DesktopAppearanceValues& values, const QString& nameSpace, const QString& key, const QVariant& value) {
    if (nameSpace == appearanceNamespace && key == "color-scheme") {
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        values.colorScheme = ok ? std::optional<std::uint32_t>(scheme) : std::nullopt;
    } else if (nameSpace == interfaceNamespace && key == "enable-animations") {
        values.enableAnimations = value.typeId() == QMetaType::Bool ? std::optional<bool>(value.toBool()) : std::nullopt;
    }
}

} // namespace

PortalDesktopAppearance::PortalDesktopAppearance(QDBusConnection bus)
    : m_bus(std::move(bus)) {}

DesktopAppearanceValues PortalDesktopAppearance::read() {
    DesktopAppearanceValues values;
    if (auto scheme = readSetting(m_bus, appearanceNamespace, "color-scheme"))
        apply(values, appearanceNamespace, "color-scheme", *scheme);
    if (auto animations = readSetting(m_bus, interfaceNamespace, "enable-animations"))
        apply(values, interfaceNamespace, "enable-animations", *animations);
    m_values = values;
    return values;
}

void PortalDesktopAppearance::watch(std::function<void(DesktopAppearanceValues)> onChange) {
    m_onChange = std::move(onChange);
    if (m_subscribed) return;
    if (!m_bus.isConnected()) return;
    m_subscribed = m_bus.connect(portalService, portalPath, settingsInterface, "SettingChanged", this,
                               SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void PortalDesktopAppearance::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
    const DesktopAppearanceValues former = m_values;
    apply(m_values, nameSpace, key, unwrapped(value.variant()));
    if (m_values != former && m_onChange) m_onChange(m_values);
}

} // namespace tovrin
