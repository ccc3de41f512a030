#include "Platform/Linux/DBusMenuExporter.hpp"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMenu>
#include <QMetaObject>
#include <QSet>
#include <QTimer>

#include <dbus/dbus.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <utility>

#include "Platform/Linux/DBusArguments.hpp"

namespace tovrin {

struct DBusMenuExporter::Layout {
    int id = 0;
    QVariantMap properties;
    QList<Layout> children;
};

namespace {

// An entry's properties in a group reply: (id, properties).
struct EntryProperties {
    int id = 0;
    QVariantMap properties;
};

} // namespace
} // namespace tovrin

Q_DECLARE_METATYPE(tovrin::DBusMenuExporter::Layout)
Q_DECLARE_METATYPE(tovrin::EntryProperties)

namespace tovrin {

// Found by argument-dependent lookup, so they stand beside the type.
static QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuExporter::Layout& layout) {
    argument.beginStructure();
    argument << layout.id << layout.properties;
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const auto& child : layout.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

static const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuExporter::Layout& layout) {
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    argument.beginArray();
    layout.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant boxed;
        argument >> boxed;
        layout.children.push_back(qdbus_cast<DBusMenuExporter::Layout>(boxed.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const EntryProperties& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, EntryProperties& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

void registerTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<DBusMenuExporter::Layout>();
        qDBusRegisterMetaType<EntryProperties>();
        qDBusRegisterMetaType<QList<EntryProperties>>();
        return true;
    }();
    (void)done;
}

constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";

// Layouts kept per revision: a host asks for one or two shapes (the whole menu, a submenu);
// a client that asks for many more only makes the oldest go.
constexpr qsizetype maxCachedLayouts = 8;
// A run of this many calls is a flood, not a host; a second without calls ends it.
constexpr int floodCalls = 1000;
constexpr int floodQuietMilliseconds = 1000;

// A Qt text's mnemonic ("&Open", "&&" for an ampersand) in the menu protocol's form ("_Open",
// "__" for an underscore).
QString label(const QString& text) {
    QString result;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        if (character == '&' && index + 1 < text.size()) {
            ++index;
            if (text[index] == '&') {
                result += '&';
                continue;
            }
            result += '_';
            result += text[index] == '_' ? QStringLiteral("__") : QString(text[index]);
        } else if (character == '_') {
            result += QStringLiteral("__");
        } else {
            result += character;
        }
    }
    return result;
}

QList<int> intList(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QList<int>>(value);
    return value.value<QList<int>>();
}

} // namespace

DBusMenuExporter::DBusMenuExporter(QMenu& menu, QDBusConnection bus, QString path)
    : m_menu(&menu)
    , m_bus(std::move(bus))
    , m_path(std::move(path)) {
    registerTypes();
    watch(menu);
    m_registered = m_bus.registerVirtualObject(m_path, this);
}

DBusMenuExporter::~DBusMenuExporter() {
    if (m_registered) m_bus.unregisterObject(m_path);
}

QString DBusMenuExporter::introspect(const QString&) const {
    return QStringLiteral(R"xml(<interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
    <arg name="parentId" type="i" direction="in"/>
    <arg name="recursionDepth" type="i" direction="in"/>
    <arg name="propertyNames" type="as" direction="in"/>
    <arg name="revision" type="u" direction="out"/>
    <arg name="layout" type="(ia{sv}av)" direction="out"/>
  </method>
  <method name="GetGroupProperties">
    <arg name="ids" type="ai" direction="in"/>
    <arg name="propertyNames" type="as" direction="in"/>
    <arg name="properties" type="a(ia{sv})" direction="out"/>
  </method>
  <method name="GetProperty">
    <arg name="id" type="i" direction="in"/>
    <arg name="name" type="s" direction="in"/>
    <arg name="value" type="v" direction="out"/>
  </method>
  <method name="Event">
    <arg name="id" type="i" direction="in"/>
    <arg name="eventId" type="s" direction="in"/>
    <arg name="data" type="v" direction="in"/>
    <arg name="timestamp" type="u" direction="in"/>
  </method>
  <method name="EventGroup">
    <arg name="events" type="a(isvu)" direction="in"/>
    <arg name="idErrors" type="ai" direction="out"/>
  </method>
  <method name="AboutToShow">
    <arg name="id" type="i" direction="in"/>
    <arg name="needUpdate" type="b" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
    <arg name="ids" type="ai" direction="in"/>
    <arg name="updatesNeeded" type="ai" direction="out"/>
    <arg name="idErrors" type="ai" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
    <arg name="updatedProps" type="a(ia{sv})"/>
    <arg name="removedProps" type="a(ias)"/>
  </signal>
  <signal name="LayoutUpdated">
    <arg name="revision" type="u"/>
    <arg name="parent" type="i"/>
  </signal>
  <signal name="ItemActivationRequested">
    <arg name="id" type="i"/>
    <arg name="timestamp" type="u"/>
  </signal>
</interface>
)xml");
}

bool DBusMenuExporter::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    const auto reply = [&](const QList<QVariant>& values) {
        connection.send(message.createReply(values));
        return true;
    };
    const auto refuse = [&](const char* error, const QString& text) {
        connection.send(message.createErrorReply(QString::fromLatin1(error), text));
        return true;
    };
    const QString interface = message.interface();

    if (interface == propertiesInterface) {
        if (refusedWrongArguments(message, connection, {{"Get", "ss"}, {"GetAll", "s"}, {"Set", "ssv"}})) return true;
        QVariantMap values{{"Version", QVariant::fromValue(3u)},
                           {"TextDirection", QStringLiteral("ltr")},
                           {"Status", QStringLiteral("normal")},
                           {"IconThemePath", QStringList()}};
        if (member == "GetAll") return reply({values});
        if (member == "Get") {
            const QString name = arguments[1].toString();
            if (!values.contains(name)) return refuse("org.freedesktop.DBus.Error.UnknownProperty", name);
            return reply({QVariant::fromValue(QDBusVariant(values[name]))});
        }
        return refuse("org.freedesktop.DBus.Error.PropertyReadOnly", member);
    }
    if (!interface.isEmpty() && interface != interfaceName) return false;
    counted();
    if (refusedWrongArguments(message, connection,
                              {{"GetLayout", "iias"},
                               {"GetGroupProperties", "aias"},
                               {"GetProperty", "is"},
                               {"Event", "isvu"},
                               {"EventGroup", "a(isvu)"},
                               {"AboutToShow", "i"},
                               {"AboutToShowGroup", "ai"}}))
        return true;
    // A host asks for a few dozen rows and names a handful of properties; far more is no host.
    const auto tooMany = [&](qsizetype count, qsizetype most, const char* what) {
        if (count <= most) return false;
        refuse(invalidArgsError, QStringLiteral("at most %1 %2 in one call").arg(most).arg(QLatin1String(what)));
        return true;
    };

    if (member == "GetLayout") {
        const int parent = arguments[0].toInt();
        const QStringList names = arguments[2].toStringList();
        if (tooMany(names.size(), maxPropertyNames, "property names")) return true;
        QMenu* menu = menuOf(parent);
        if (!menu) return refuse(invalidArgsError, QStringLiteral("no such menu entry"));
        return reply({QVariant::fromValue(m_revision), cachedLayout(parent, menu, arguments[1].toInt(), names)});
    }
    if (member == "GetGroupProperties") {
        const QList<int> ids = intList(arguments[0]);
        const QStringList names = arguments[1].toStringList();
        if (tooMany(ids.size(), maxGroupEntries, "ids") || tooMany(names.size(), maxPropertyNames, "property names"))
            return true;
        QList<EntryProperties> entries;
        for (const int id : ids) {
            if (id == 0) entries.push_back({0, {{"children-display", QStringLiteral("submenu")}}});
            else if (QAction* action = actionOf(id)) entries.push_back({id, propertiesOf(*action, names)});
        }
        return reply({QVariant::fromValue(entries)});
    }
    if (member == "GetProperty") {
        QAction* action = actionOf(arguments[0].toInt());
        const QVariantMap properties = action ? propertiesOf(*action, {arguments[1].toString()}) : QVariantMap();
        if (properties.isEmpty()) return refuse(invalidArgsError, QStringLiteral("no such property"));
        return reply({QVariant::fromValue(QDBusVariant(properties.first()))});
    }
    if (member == "Event") {
        const int id = arguments[0].toInt();
        if (id != 0 && !actionOf(id)) return refuse(invalidArgsError, QStringLiteral("no such menu entry"));
        reply({});
        menuEvent(id, arguments[1].toString());
        return true;
    }
    if (member == "EventGroup") {
        // The signature is checked, so every element reads as (isvu).
        QList<std::pair<int, QString>> events;
        QList<int> unknown;
        const QDBusArgument group = arguments[0].value<QDBusArgument>();
        group.beginArray();
        qsizetype count = 0;
        while (!group.atEnd()) {
            int id = 0;
            QString kind;
            QDBusVariant data;
            uint timestamp = 0;
            group.beginStructure();
            group >> id >> kind >> data >> timestamp;
            group.endStructure();
            if (++count > maxGroupEvents) break;
            // The same event twice in one group is one event: a row is clicked once.
            if (!(id == 0 || actionOf(id))) unknown.push_back(id);
            else if (!events.contains(std::pair{id, kind})) events.push_back({id, kind});
        }
        group.endArray();
        if (tooMany(count, maxGroupEvents, "events")) return true;
        reply({QVariant::fromValue(unknown)});
        for (const auto& [id, kind] : events)
            menuEvent(id, kind);
        return true;
    }
    if (member == "AboutToShow") {
        const int id = arguments[0].toInt();
        if (!menuOf(id)) return refuse(invalidArgsError, QStringLiteral("no such menu entry"));
        return reply({showing(id)});
    }
    if (member == "AboutToShowGroup") {
        const QList<int> ids = intList(arguments[0]);
        if (tooMany(ids.size(), maxGroupEntries, "ids")) return true;
        QList<int> updated;
        QList<int> unknown;
        QSet<int> seen;
        for (const int id : ids) {
            // Each menu is rebuilt once, however often the group names it.
            if (seen.contains(id)) continue;
            seen.insert(id);
            if (!menuOf(id)) unknown.push_back(id);
            else if (showing(id)) updated.push_back(id);
        }
        return reply({QVariant::fromValue(updated), QVariant::fromValue(unknown)});
    }
    return false;
}

bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
    case QEvent::ActionChanged: {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (event->type() == QEvent::ActionAdded)
            if (QAction* action = static_cast<QActionEvent*>(event)->action(); action && action->menu())
                watch(*action->menu());
        changed(menu);
        break;
    }
    default: break;
    }
    return QDBusVirtualObject::eventFilter(watched, event);
}

int DBusMenuExporter::idOf(QAction* action) {
    if (const auto found = m_ids.find(action); found != m_ids.end()) return *found;
    const int id = m_nextId++;
    m_ids.insert(action, id);
    m_actions.insert(id, action);
    // An action that goes takes its id along, so a new one at the same address gets its own.
    QObject::connect(action, &QObject::destroyed, this, [this, action, id] {
        m_ids.remove(action);
        m_actions.remove(id);
    });
    return id;
}

QAction* DBusMenuExporter::actionOf(int id) const {
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->data();
}

QMenu* DBusMenuExporter::menuOf(int id) const {
    if (id == 0) return m_menu.data();
    QAction* action = actionOf(id);
    return action ? action->menu() : nullptr;
}

DBusMenuExporter::Layout DBusMenuExporter::layoutOf(int id, QMenu* menu, int depth, const QStringList& names) {
    Layout layout{.id = id, .properties = {}, .children = {}};
    if (id == 0) {
        layout.properties.insert("children-display", QStringLiteral("submenu"));
    } else if (QAction* action = actionOf(id)) {
        layout.properties = propertiesOf(*action, names);
    }
    if (!menu || depth == 0) return layout;
    for (QAction* action : menu->actions()) {
        const int childId = idOf(action);
        layout.children.push_back(layoutOf(childId, action->menu(), depth < 0 ? -1 : depth - 1, names));
    }
    return layout;
}

QVariantMap DBusMenuExporter::propertiesOf(QAction& action, const QStringList& names) const {
    // Only the values that differ from the protocol's defaults are sent.
    QVariantMap properties;
    if (action.isSeparator()) {
        properties.insert("type", QStringLiteral("separator"));
    } else {
        properties.insert("label", label(action.text()));
        if (action.isCheckable()) {
            properties.insert("toggle-type", action.actionGroup() && action.actionGroup()->isExclusive()
                                                 ? QStringLiteral("radio")
                                                 : QStringLiteral("checkmark"));
            properties.insert("toggle-state", action.isChecked() ? 1 : 0);
        }
        if (action.menu()) properties.insert("children-display", QStringLiteral("submenu"));
    }
    if (!action.isEnabled()) properties.insert("enabled", false);
    if (!action.isVisible()) properties.insert("visible", false);
    if (names.isEmpty()) return properties;
    QVariantMap asked;
    for (const QString& name : names)
        if (properties.contains(name)) asked.insert(name, properties[name]);
    return asked;
}

void DBusMenuExporter::watch(QMenu& menu) {
    if (m_watched.contains(&menu)) return;
    m_watched.insert(&menu, &menu);
    menu.installEventFilter(this);
    QObject::connect(&menu, &QObject::destroyed, this, [this, menu = &menu] { m_watched.remove(menu); });
    for (QAction* action : menu.actions())
        if (action->menu()) watch(*action->menu());
}

const QVariant& DBusMenuExporter::cachedLayout(int parent, QMenu* menu, int depth, const QStringList& names) {
    // Every negative depth means the whole tree.
    depth = std::max(depth, -1);
    for (const CachedLayout& cached : m_layouts)
        if (cached.parent == parent && cached.depth == depth && cached.names == names) return cached.layout;
    if (m_layouts.size() >= maxCachedLayouts) m_layouts.removeFirst();
    m_layouts.push_back({parent, depth, names, QVariant::fromValue(layoutOf(parent, menu, depth, names))});
    return m_layouts.back().layout;
}

void DBusMenuExporter::counted() {
    if (++m_calls < floodCalls) return;
    if (!m_quiet) {
        m_quiet = new QTimer(this);
        m_quiet->setSingleShot(true);
        m_quiet->setInterval(floodQuietMilliseconds);
        QObject::connect(m_quiet, &QTimer::timeout, this, [this] {
            // The calls have stopped, but while the bus is slower to read than the answers
            // were made, megabytes of them still wait to be written; those freed later would
            // stay resident, so the memory goes back once the last of them has left.
            if (auto* connection = static_cast<DBusConnection*>(m_bus.internalPointer());
                connection && dbus_connection_has_messages_to_send(connection)) {
                m_quiet->start();
                return;
            }
            m_calls = 0;
#if defined(__GLIBC__)
            // The flood's messages and answers were many small blocks among ones still in use:
            // freed, they stay in the heap, and in the resident memory, until handed back.
            malloc_trim(0);
#endif
        });
    }
    m_quiet->start();
}

void DBusMenuExporter::changed(QMenu* menu) {
    ++m_revision;
    m_layouts.clear();
    // The entry whose children changed; the whole menu when changes touch more than one.
    int parent = 0;
    if (menu && menu != m_menu) {
        const QAction* owner = menu->menuAction();
        const auto found = m_ids.find(const_cast<QAction*>(owner));
        parent = found == m_ids.end() ? 0 : *found;
    }
    m_changedParent = m_announcing && m_changedParent != parent ? 0 : parent;
    if (m_announcing) return;
    m_announcing = true;
    // A rebuild adds and removes many rows at once: one announcement for all of them.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_announcing = false;
            QDBusMessage signal = QDBusMessage::createSignal(m_path, interfaceName, QStringLiteral("LayoutUpdated"));
            signal << QVariant::fromValue(m_revision) << m_changedParent;
            m_bus.send(signal);
        },
        Qt::QueuedConnection);
}

bool DBusMenuExporter::showing(int id) {
    if (!menuOf(id)) return false;
    m_announced.insert(id);
    return rebuilt(id);
}

bool DBusMenuExporter::rebuilt(int id) {
    // However many calls a turn of the event loop brings, the menu is rebuilt for the first;
    // the others are answered as that rebuild left it.
    if (const auto found = m_shownThisTurn.constFind(id); found != m_shownThisTurn.constEnd()) return *found;
    QMenu* menu = menuOf(id);
    if (!menu) return false;
    if (m_shownThisTurn.isEmpty())
        QMetaObject::invokeMethod(this, [this] { m_shownThisTurn.clear(); }, Qt::QueuedConnection);
    m_shownThisTurn.insert(id, false);
    const unsigned before = m_revision;
    Q_EMIT menu->aboutToShow();
    const bool changedRows = m_revision != before;
    m_shownThisTurn.insert(id, changedRows);
    return changedRows;
}

bool DBusMenuExporter::menuEvent(int id, const QString& kind) {
    if (kind == "clicked") {
        QAction* action = actionOf(id);
        if (!action || !action->isEnabled() || action->menu() || action->isSeparator()) return false;
        // After the reply has gone: the action may rebuild the menu or quit the program.
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        return true;
    }
    QMenu* menu = menuOf(id);
    if (!menu) return false;
    // Hosts ask AboutToShow, then say "opened": the menu hears of one opening, not two.
    if (kind == "opened" && !m_announced.remove(id)) rebuilt(id);
    if (kind == "closed") {
        m_announced.remove(id);
        Q_EMIT menu->aboutToHide();
    }
    return true;
}

} // namespace tovrin
