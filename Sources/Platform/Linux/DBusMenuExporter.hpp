#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

class QAction;
class QMenu;
class QTimer;

namespace tovrin {

// A QMenu served on the session bus as com.canonical.dbusmenu, the way a tray host reads an
// item's menu: the host fetches the layout, draws the rows itself and sends their clicks back,
// which trigger the QActions. Entry 0 is the menu; every action keeps its id while it lives.
// A host that says the menu opens makes the QMenu emit `aboutToShow` (and `aboutToHide` when
// it closes), so whatever rebuilds the rows then runs before the host reads them. Rows added,
// removed or changed are announced with LayoutUpdated. Main thread only.
//
// Any client of the bus may call as often as it likes, and the tray shares the main thread
// with the windows and dictation: a menu is rebuilt at most once per turn of the event loop
// however many calls ask for it, and layouts are answered from the one built for the current
// revision, walked again only after the menu changed.
class DBusMenuExporter final : public QDBusVirtualObject {
public:
    static constexpr const char* interfaceName = "com.canonical.dbusmenu";
    // The most one call may ask for: ids of a group call, events of EventGroup, property
    // names. A call that asks more is refused whole, so no client holds the main thread long.
    static constexpr qsizetype maxGroupEntries = 1024;
    static constexpr qsizetype maxGroupEvents = 64;
    static constexpr qsizetype maxPropertyNames = 64;

    DBusMenuExporter(QMenu& menu, QDBusConnection bus, QString path);
    ~DBusMenuExporter() override;
    DBusMenuExporter(const DBusMenuExporter&) = delete;
    DBusMenuExporter& operator=(const DBusMenuExporter&) = delete;

    // False when the bus refused the object path.
    bool isRegistered() const { return m_registered; }
    const QString& path() const { return m_path; }

    // One entry as the layout sends it: its id, its properties and its children.
    struct Layout;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int idOf(QAction* action);
    QMenu* menuOf(int id) const;
    QAction* actionOf(int id) const;
    Layout layoutOf(int id, QMenu* menu, int depth, const QStringList& names);
    QVariantMap propertiesOf(QAction& action, const QStringList& names) const;
    void watch(QMenu& menu);
    void changed(QMenu* menu);
    bool showing(int id);
    // Emits the menu's `aboutToShow` unless this turn already did; whether its rows changed.
    bool rebuilt(int id);
    // The layout of `parent` as `layoutOf` builds it, kept until the menu changes.
    const QVariant& cachedLayout(int parent, QMenu* menu, int depth, const QStringList& names);
    // Counts a call; once a run of many calls has ended and the last of their answers has
    // been written to the bus, hands the memory they took back.
    void counted();
    // A clicked, opened or closed entry, as the host reports it.
    bool menuEvent(int id, const QString& kind);

    QPointer<QMenu> m_menu;
    QDBusConnection m_bus;
    QString m_path;
    bool m_registered = false;
    unsigned m_revision = 1;
    bool m_announcing = false;
    int m_changedParent = -1;
    int m_nextId = 1;
    QHash<QAction*, int> m_ids;
    QHash<int, QPointer<QAction>> m_actions;
    QHash<QMenu*, QPointer<QMenu>> m_watched;
    QSet<int> m_announced; // menus told of by AboutToShow and not yet "opened"
    // The menus rebuilt in this turn of the event loop, with whether that rebuild changed them.
    QHash<int, bool> m_shownThisTurn;
    struct CachedLayout {
        int parent = 0;
        int depth = 0;
        QStringList names;
        QVariant layout;
    };
    QList<CachedLayout> m_layouts; // for `m_revision`
    int m_calls = 0;               // since the memory was last handed back
    QTimer* m_quiet = nullptr;
};

} // namespace tovrin
