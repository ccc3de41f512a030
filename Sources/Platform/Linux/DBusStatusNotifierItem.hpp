#pragma once

#include <memory>

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QIcon>
#include <QString>

class QDBusServiceWatcher;
class QMenu;

namespace tovrin {

class DBusMenuExporter;

// The program's tray item as a StatusNotifierItem of its own on the session bus, for the
// hosts that show a text beside the icon: besides the icon and the tooltip it carries the
// `XAyatanaLabel` property and announces it with `XAyatanaNewLabel`. Its menu is the given
// QMenu, served over com.canonical.dbusmenu; a host that asks the item itself for a menu gets
// the QMenu as a popup. It registers with org.kde.StatusNotifierWatcher, again whenever a
// watcher takes the name anew (a panel that restarts). Main thread only.
class DBusStatusNotifierItem final : public QDBusVirtualObject {
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* itemPath = "/StatusNotifierItem";
    static constexpr const char* menuPath = "/MenuBar";

    // True when a watcher is on the session bus, so that an item of our own can be shown.
    static bool watcherPresent();

    explicit DBusStatusNotifierItem(QMenu& menu);
    ~DBusStatusNotifierItem() override;
    DBusStatusNotifierItem(const DBusStatusNotifierItem&) = delete;
    DBusStatusNotifierItem& operator=(const DBusStatusNotifierItem&) = delete;

    // False when the bus refused the item's name or objects.
    bool isRegistered() const { return m_registered; }
    // True when the watcher says a host (the panel that draws the items) is there.
    bool hostRegistered() const;

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& text);
    void setLabel(const QString& text);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void registerWithWatcher();
    void announce(const char* signal, const QList<QVariant>& arguments = {});
    QVariantMap properties() const;

    QMenu& m_menu;
    QDBusConnection m_bus;
    QString m_service;
    bool m_registered = false;
    QIcon m_icon;
    QString m_toolTip;
    QString m_label;
    std::unique_ptr<DBusMenuExporter> m_exporter;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
};

} // namespace tovrin
