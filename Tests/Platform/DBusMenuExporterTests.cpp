#include "Platform/Linux/DBusMenuExporter.hpp"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Support/PrivateBus.hpp"

namespace tovrin {
namespace {

// One event of an EventGroup call.
struct GroupEvent {
    int id = 0;
    QString kind;
    QDBusVariant data;
    uint timestamp = 0;
};

} // namespace
} // namespace tovrin

Q_DECLARE_METATYPE(tovrin::GroupEvent)

namespace tovrin {
namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const GroupEvent& event) {
    argument.beginStructure();
    argument << event.id << event.kind << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, GroupEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.kind >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

// Hears the menu's LayoutUpdated announcements.
class LayoutListener final : public QObject {
    Q_OBJECT
public:
    std::vector<std::pair<uint, int>> updates;

public Q_SLOTS:
    void layoutUpdated(uint revision, int parent) { updates.emplace_back(revision, parent); }
};

// An entry of the layout as a host reads it.
struct Entry {
    int id = 0;
    QVariantMap properties;
    std::vector<Entry> children;
};

Entry readEntry(const QDBusArgument& argument) {
    Entry entry;
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        entry.children.push_back(readEntry(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return entry;
}

class DBusMenuExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon cannot start a private bus here";
        server = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus.address), QStringLiteral("menu-server")));
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus.address), QStringLiteral("menu-host")));
        ASSERT_TRUE(server->isConnected() && client->isConnected());
        ASSERT_TRUE(client->connect(server->baseService(), "/MenuBar", DBusMenuExporter::interfaceName,
                                    "LayoutUpdated", &listener, SLOT(layoutUpdated(uint, int))));
    }
    void TearDown() override {
        exporter.reset();
        server.reset();
        client.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("menu-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("menu-host"));
    }

    void serve() {
        exporter = std::make_unique<DBusMenuExporter>(menu, *server, QStringLiteral("/MenuBar"));
        ASSERT_TRUE(exporter->isRegistered());
    }

    // Calls the menu as a host does, turning the event loop until the answer comes.
    QDBusMessage call(const char* method, const QList<QVariant>& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(server->baseService(), "/MenuBar",
                                                              DBusMenuExporter::interfaceName, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = client->asyncCall(message, 5000);
        QElapsedTimer timer;
        timer.start();
        while (!pending.isFinished() && timer.elapsed() < 6000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return pending.reply();
    }

    Entry layout(int parent = 0) {
        const QDBusMessage reply = call("GetLayout", {parent, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return {};
        return readEntry(reply.arguments()[1].value<QDBusArgument>());
    }

    bool click(int id) {
        const QDBusMessage reply =
            call("Event", {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        QCoreApplication::processEvents();
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    void settle() {
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Signals come back through the bus daemon, which on a busy machine takes its time.
    void settleUntil(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        settle();
    }

    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QApplication application{argc, argv};
    PrivateBus bus;
    std::unique_ptr<QDBusConnection> server;
    std::unique_ptr<QDBusConnection> client;
    LayoutListener listener;
    QMenu menu;
    std::unique_ptr<DBusMenuExporter> exporter;
};

TEST_F(DBusMenuExporterTest, aHostReadsEveryKindOfRowAndItsClicksReachTheActions) {
    menu.addAction("Recent")->setEnabled(false);
    auto* submenu = menu.addMenu("Standup — Ready");
    QAction* open = submenu->addAction("Open");
    QAction* disabled = submenu->addAction("Copy Text");
    disabled->setEnabled(false);
    menu.addSeparator();
    QAction* audio = menu.addAction("Include Computer Audio");
    audio->setCheckable(true);
    audio->setChecked(true);
    auto* group = new QActionGroup(&menu);
    QAction* choice = menu.addAction("System Default");
    choice->setCheckable(true);
    group->addAction(choice);
    menu.addAction("Q&&A_notes");
    menu.addAction("&Quit Tovrin");
    menu.addAction("Hidden")->setVisible(false);
    serve();

    const Entry root = layout();
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value("children-display").toString(), "submenu");
    struct Case {
        const char* name;
        QVariantMap properties;
        std::size_t children;
    };
    const Case cases[] = {
        {"a header is a disabled row", {{"label", "Recent"}, {"enabled", false}}, 0},
        {"a row with a submenu", {{"label", "Standup — Ready"}, {"children-display", "submenu"}}, 2},
        {"a separator", {{"type", "separator"}}, 0},
        {"a checked row", {{"label", "Include Computer Audio"}, {"toggle-type", "checkmark"}, {"toggle-state", 1}}, 0},
        {"a choice of a group", {{"label", "System Default"}, {"toggle-type", "radio"}, {"toggle-state", 0}}, 0},
        {"an ampersand and an underscore are literal", {{"label", "Q&A__notes"}}, 0},
        {"a mnemonic", {{"label", "_Quit Tovrin"}}, 0},
        {"a hidden row (Qt counts it disabled too)", {{"label", "Hidden"}, {"enabled", false}, {"visible", false}}, 0},
    };
    ASSERT_EQ(root.children.size(), std::size(cases));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].name);
        EXPECT_EQ(root.children[index].properties, cases[index].properties);
        EXPECT_EQ(root.children[index].children.size(), cases[index].children);
    }

    // A submenu's rows are reached by its entry's id, and their clicks trigger the actions.
    const Entry standup = root.children[1];
    EXPECT_EQ(layout(standup.id).children.size(), 2u);
    int opened = 0;
    int copied = 0;
    QObject::connect(open, &QAction::triggered, [&] { ++opened; });
    QObject::connect(disabled, &QAction::triggered, [&] { ++copied; });
    EXPECT_TRUE(click(standup.children[0].id));
    EXPECT_TRUE(click(standup.children[1].id));
    EXPECT_TRUE(click(standup.id)) << "a row that opens a submenu performs nothing";
    settle();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(copied, 0) << "a disabled row cannot fire";
    EXPECT_FALSE(click(9999)) << "an unknown entry is an error";
}

TEST_F(DBusMenuExporterTest, theMenuIsRebuiltBeforeAHostReadsItAndChangesAreAnnounced) {
    menu.addAction("Record Screen");
    serve();
    int shows = 0;
    int hides = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        ++shows;
        menu.clear();
        menu.addAction("Stop Recording");
        menu.addAction("Quit Tovrin");
    });
    QObject::connect(&menu, &QMenu::aboutToHide, [&] { ++hides; });
    const int before = layout().children.front().id;

    const QDBusMessage reply = call("AboutToShow", {0});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(reply.arguments().value(0).toBool()) << "the host is told to read the rows again";
    const Entry root = layout();
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].properties.value("label").toString(), "Stop Recording");
    EXPECT_NE(root.children[0].id, before) << "a new row has an id of its own";
    settleUntil([&] { return !listener.updates.empty(); });
    ASSERT_EQ(listener.updates.size(), 1u) << "one announcement for the whole rebuild";
    EXPECT_EQ(listener.updates[0].second, 0);

    // "opened" after AboutToShow is the same opening; "closed" ends it.
    call("Event", {0, QStringLiteral("opened"), QVariant::fromValue(QDBusVariant(0)), 0u});
    call("Event", {0, QStringLiteral("closed"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(hides, 1);
    call("Event", {0, QStringLiteral("opened"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(shows, 2) << "a host that only says \"opened\" still has the menu rebuilt";

    // A row that changes while the menu shows is announced too.
    const auto announced = listener.updates.size();
    menu.actions().front()->setText("Stop Recording — 0:05");
    settleUntil([&] { return listener.updates.size() > announced; });
    EXPECT_GT(listener.updates.size(), announced);
    EXPECT_EQ(layout().children.front().properties.value("label").toString(), "Stop Recording — 0:05");
}

// The group forms of the calls, which libdbusmenu's hosts use.
TEST_F(DBusMenuExporterTest, groupCallsAnswerForEachEntryAndNameTheUnknownOnes) {
    QAction* record = menu.addAction("Record Screen");
    QAction* quit = menu.addAction("Quit Tovrin");
    serve();
    const Entry root = layout();
    ASSERT_EQ(root.children.size(), 2u);
    const int recordId = root.children[0].id;
    const int quitId = root.children[1].id;
    const int unknown = 9999;

    const QDBusMessage properties =
        call("GetGroupProperties", {QVariant::fromValue(QList<int>{quitId, unknown, recordId}), QStringList{"label"}});
    ASSERT_EQ(properties.type(), QDBusMessage::ReplyMessage);
    std::vector<std::pair<int, QString>> labels;
    const QDBusArgument entries = properties.arguments().value(0).value<QDBusArgument>();
    entries.beginArray();
    while (!entries.atEnd()) {
        int id = 0;
        QVariantMap values;
        entries.beginStructure();
        entries >> id >> values;
        entries.endStructure();
        labels.emplace_back(id, values.value("label").toString());
    }
    entries.endArray();
    EXPECT_EQ(labels, (std::vector<std::pair<int, QString>>{{quitId, "Quit Tovrin"}, {recordId, "Record Screen"}}));

    qDBusRegisterMetaType<GroupEvent>();
    qDBusRegisterMetaType<QList<GroupEvent>>();
    int recorded = 0;
    int quitted = 0;
    QObject::connect(record, &QAction::triggered, [&] { ++recorded; });
    QObject::connect(quit, &QAction::triggered, [&] { ++quitted; });
    const QList<GroupEvent> events{{recordId, "clicked", QDBusVariant(0), 0}, {unknown, "clicked", QDBusVariant(0), 0}};
    const QDBusMessage clicked = call("EventGroup", {QVariant::fromValue(events)});
    ASSERT_EQ(clicked.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qdbus_cast<QList<int>>(clicked.arguments().value(0)), QList<int>{unknown});
    settle();
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(quitted, 0);

    QObject::connect(&menu, &QMenu::aboutToShow, [&] { menu.addAction("Stop Recording"); });
    const QDBusMessage shown = call("AboutToShowGroup", {QVariant::fromValue(QList<int>{0, unknown})});
    ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qdbus_cast<QList<int>>(shown.arguments().value(0)), QList<int>{0}) << "the rebuilt menu";
    EXPECT_EQ(qdbus_cast<QList<int>>(shown.arguments().value(1)), QList<int>{unknown});
}

// A group that names one menu or one click many times does the work once.
TEST_F(DBusMenuExporterTest, aGroupThatRepeatsItselfDoesTheWorkOnce) {
    QAction* record = menu.addAction("Record Screen");
    serve();
    const int recordId = layout().children.front().id;
    int shows = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] { ++shows; });
    const QDBusMessage shown = call("AboutToShowGroup", {QVariant::fromValue(QList<int>(500, 0))});
    ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
    EXPECT_EQ(shows, 1);

    qDBusRegisterMetaType<GroupEvent>();
    qDBusRegisterMetaType<QList<GroupEvent>>();
    int recorded = 0;
    QObject::connect(record, &QAction::triggered, [&] { ++recorded; });
    const QList<GroupEvent> clicks(40, GroupEvent{recordId, "clicked", QDBusVariant(0), 0});
    ASSERT_EQ(call("EventGroup", {QVariant::fromValue(clicks)}).type(), QDBusMessage::ReplyMessage);
    settle();
    EXPECT_EQ(recorded, 1);

    const QList<GroupEvent> tooMany(DBusMenuExporter::maxGroupEvents + 1, GroupEvent{0, "opened", QDBusVariant(0), 0});
    const QDBusMessage refused = call("EventGroup", {QVariant::fromValue(tooMany)});
    EXPECT_EQ(refused.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    settle();
    EXPECT_EQ(shows, 1) << "a refused group does none of its events";
}

} // namespace
} // namespace tovrin

#include "DBusMenuExporterTests.moc"
