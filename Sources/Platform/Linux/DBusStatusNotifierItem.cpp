#include "Platform/Linux/DBusStatusNotifierItem.hpp"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QMenu>
#include <QtEndian>

#include "OrvelCore/Foundation/Log.hpp"
#include "Platform/Linux/DBusArguments.hpp"
#include "Platform/Linux/DBusMenuExporter.hpp"

namespace tovrin {
namespace {

// One image of the icon: width, height and ARGB32 pixels in network byte order.
struct IconPixels {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};

// The tooltip: an icon name, its images, a title and a body.
struct ItemToolTip {
    QString iconName;
    QList<IconPixels> pixels;
    QString title;
    QString body;
};

} // namespace
} // namespace tovrin

Q_DECLARE_METATYPE(tovrin::IconPixels)
Q_DECLARE_METATYPE(tovrin::ItemToolTip)

namespace tovrin {
namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const IconPixels& pixels) {
    argument.beginStructure();
    argument << pixels.width << pixels.height << pixels.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, IconPixels& pixels) {
    argument.beginStructure();
    argument >> pixels.width >> pixels.height >> pixels.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ItemToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixels << tip.title << tip.body;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ItemToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixels >> tip.title >> tip.body;
    argument.endStructure();
    return argument;
}

void registerTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<IconPixels>();
        qDBusRegisterMetaType<QList<IconPixels>>();
        qDBusRegisterMetaType<ItemToolTip>();
        return true;
    }();
    (void)done;
}

constexpr const char* itemInterface = "org.kde.StatusNotifierItem";

QList<IconPixels> pixelsOf(const QIcon& icon) {
    QList<IconPixels> images;
    for (const QSize& size : icon.availableSizes()) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        IconPixels pixels{.width = image.width(), .height = image.height(), .bytes = {}};
        pixels.bytes.resize(qsizetype(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixels.bytes.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        images.push_back(std::move(pixels));
    }
    return images;
}

} // namespace

bool DBusStatusNotifierItem::watcherPresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(QString::fromLatin1(watcherService));
}

DBusStatusNotifierItem::DBusStatusNotifierItem(QMenu& menu)
    : m_menu(menu)
    , m_bus(QDBusConnection::sessionBus()) {
    registerTypes();
    if (!m_bus.isConnected()) return;
    static int serial = 0;
    m_service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++serial);
    m_exporter = std::make_unique<DBusMenuExporter>(menu, m_bus, QString::fromLatin1(menuPath));
    m_registered = m_exporter->isRegistered() && m_bus.registerVirtualObject(QString::fromLatin1(itemPath), this) &&
                   m_bus.registerService(m_service);
    if (!m_registered) {
        Log::warning("tray: the session bus refused the tray item");
        return;
    }
    m_watcher = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(watcherService), m_bus,
                                                      QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceRegistered, this, [this] { registerWithWatcher(); });
    registerWithWatcher();
}

DBusStatusNotifierItem::~DBusStatusNotifierItem() {
    if (!m_registered) return;
    m_bus.unregisterService(m_service);
    m_bus.unregisterObject(QString::fromLatin1(itemPath));
}

bool DBusStatusNotifierItem::hostRegistered() const {
    if (!m_registered) return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(QString::fromLatin1(watcherService),
                                                      QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << QString::fromLatin1(watcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage answer = m_bus.call(ask, QDBus::Block, 2000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return false;
    return answer.arguments().front().value<QDBusVariant>().variant().toBool();
}

void DBusStatusNotifierItem::registerWithWatcher() {
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(watcherService),
                                                          QStringLiteral("/StatusNotifierWatcher"),
                                                          QString::fromLatin1(watcherService),
                                                          QStringLiteral("RegisterStatusNotifierItem"));
    message << m_service;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<> reply = *call;
        if (reply.isError())
            Log::warning("tray: the tray host did not take the item: " + reply.error().message().toStdString());
        call->deleteLater();
    });
}

void DBusStatusNotifierItem::setIcon(const QIcon& icon) {
    m_icon = icon;
    announce("NewIcon");
}

void DBusStatusNotifierItem::setToolTip(const QString& text) {
    if (m_toolTip == text) return;
    m_toolTip = text;
    announce("NewToolTip");
}

void DBusStatusNotifierItem::setLabel(const QString& text) {
    if (m_label == text) return;
    m_label = text;
    announce("XAyatanaNewLabel", {m_label, QString()});
}

void DBusStatusNotifierItem::announce(const char* name, const QList<QVariant>& arguments) {
    if (!m_registered) return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(itemPath), QString::fromLatin1(itemInterface),
                                                     QString::fromLatin1(name));
    signal.setArguments(arguments);
    m_bus.send(signal);
}

QVariantMap DBusStatusNotifierItem::properties() const {
    const QVariant noPixels = QVariant::fromValue(QList<IconPixels>());
    return {
        {"Category", QStringLiteral("ApplicationStatus")},
        {"Id", QStringLiteral("tovrin")},
        {"Title", QStringLiteral("Tovrin")},
        {"Status", QStringLiteral("Active")},
        {"WindowId", 0},
        {"IconThemePath", QString()},
        {"IconName", QString()},
        {"IconPixmap", QVariant::fromValue(pixelsOf(m_icon))},
        {"OverlayIconName", QString()},
        {"OverlayIconPixmap", noPixels},
        {"AttentionIconName", QString()},
        {"AttentionIconPixmap", noPixels},
        {"AttentionMovieName", QString()},
        {"ToolTip", QVariant::fromValue(ItemToolTip{.iconName = {}, .pixels = {}, .title = m_toolTip, .body = {}})},
        {"ItemIsMenu", true},
        {"Menu", QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(menuPath)))},
        {"XAyatanaLabel", m_label},
        {"XAyatanaLabelGuide", QString()},
        {"XAyatanaOrderingIndex", QVariant::fromValue(0u)},
    };
}

QString DBusStatusNotifierItem::introspect(const QString&) const {
    return QStringLiteral(R"xml(<interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <property name="XAyatanaLabel" type="s" access="read"/>
  <property name="XAyatanaLabelGuide" type="s" access="read"/>
  <property name="XAyatanaOrderingIndex" type="u" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
  <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
</interface>
)xml");
}

bool DBusStatusNotifierItem::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    const auto reply = [&](const QList<QVariant>& values) {
        connection.send(message.createReply(values));
        return true;
    };
    if (message.interface() == "org.freedesktop.DBus.Properties") {
        if (refusedWrongArguments(message, connection, {{"Get", "ss"}, {"GetAll", "s"}, {"Set", "ssv"}})) return true;
        const QVariantMap values = properties();
        if (member == "GetAll") return reply({values});
        if (member == "Get" && values.contains(arguments[1].toString()))
            return reply({QVariant::fromValue(QDBusVariant(values[arguments[1].toString()]))});
        if (member == "Set")
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                                     QStringLiteral("the item's properties are read only")));
        else
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                                     QStringLiteral("no such property")));
        return true;
    }
    if (!message.interface().isEmpty() && message.interface() != itemInterface) return false;
    if (refusedWrongArguments(message, connection,
                              {{"ContextMenu", "ii"}, {"Activate", "ii"}, {"SecondaryActivate", "ii"}, {"Scroll", "is"}}))
        return true;
    if (member == "ContextMenu" || member == "Activate") {
        // The item is a menu: a host that does not draw the menu itself gets it as a popup.
        reply({});
        m_menu.popup(QPoint(arguments[0].toInt(), arguments[1].toInt()));
        return true;
    }
    if (member == "SecondaryActivate" || member == "Scroll") return reply({});
    return false;
}

} // namespace tovrin
