#include "Platform/Linux/DBusNotifier.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include "Support/PrivateBus.hpp"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace tovrin {
namespace {

// org.freedesktop.Notifications as the test wants it: it keeps every Notify call and numbers
// notifications from 1 (keeping the number of one it replaces).
class FakeNotificationService final : public QDBusVirtualObject {
public:
    struct Call {
        QString appName;
        quint32 replacesID = 0;
        QString summary;
        QString body;
        QVariantMap hints;
        qint32 timeout = 0;
    };

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (member == QLatin1String("GetServerInformation")) {
            connection.send(message.createReply(QVariantList{QStringLiteral("fake"), QStringLiteral("tovrin"),
                                                             QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        if (member == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(capabilities)));
            return true;
        }
        if (member != QLatin1String("Notify")) return false;
        const auto arguments = message.arguments();
        Call call{arguments.value(0).toString(),
                  arguments.value(1).toUInt(),
                  arguments.value(3).toString(),
                  arguments.value(4).toString(),
                  {},
                  arguments.value(7).toInt()};
        call.hints = qdbus_cast<QVariantMap>(arguments.value(6));
        const quint32 id = call.replacesID != 0 ? call.replacesID : ++m_lastID;
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(call);
        }
        connection.send(message.createReply(QVariant::fromValue(id)));
        return true;
    }
    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"org.freedesktop.Notifications\"/>");
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup")};

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::atomic<quint32> m_lastID{0};
};

// Turns the Qt event loop until `done` holds or five seconds pass.
template <typename Predicate>
bool waitFor(Predicate done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class DBusNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon cannot start a private bus here";
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus.address), QStringLiteral("fake-service")));
        ASSERT_TRUE(connection->isConnected());
        ASSERT_TRUE(connection->registerVirtualObject(DBusNotifier::path, &service));
        ASSERT_TRUE(connection->registerService(DBusNotifier::service));
    }
    void TearDown() override {
        connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-service"));
    }

    int argc = 1;
    char name[8] = "tests";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
    PrivateBus bus;
    FakeNotificationService service;
    std::unique_ptr<QDBusConnection> connection;
};

TEST_F(DBusNotifierTest, postsUnderAnIdentifierAndReplacesTheNotificationShownUnderIt) {
    DBusNotifier notifier(bus.address);
    std::atomic<int> answered = 0;
    std::vector<Notifier::Failure> failures(3);
    notifier.post({"Recording stopped", "The capture stopped. 0:42 were saved.", "capture-stopped"},
                  [&](Notifier::Failure failure) { failures[0] = failure, ++answered; });
    notifier.post({"Recovered recording", "Kept.", "recovered"},
                  [&](Notifier::Failure failure) { failures[1] = failure, ++answered; });
    notifier.post({"Recording stopped", "Again.", "capture-stopped"},
                  [&](Notifier::Failure failure) { failures[2] = failure, ++answered; });
    ASSERT_TRUE(waitFor([&] { return answered == 3; }));
    for (const auto& failure : failures)
        EXPECT_FALSE(failure) << *failure;

    const auto calls = service.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].appName, QStringLiteral("Tovrin"));
    EXPECT_EQ(calls[0].summary, QStringLiteral("Recording stopped"));
    EXPECT_EQ(calls[0].body, QStringLiteral("The capture stopped. 0:42 were saved."));
    EXPECT_EQ(calls[0].replacesID, 0u);
    EXPECT_EQ(calls[0].timeout, -1);
    EXPECT_EQ(calls[0].hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("tovrin"));
    EXPECT_EQ(calls[1].replacesID, 0u);
    EXPECT_EQ(calls[2].replacesID, 1u) << "a second notification of a kind takes the place of the first";
}

TEST_F(DBusNotifierTest, escapesTheBodyOnlyForAServiceThatReadsMarkup) {
    for (const bool markup : {true, false}) {
        SCOPED_TRACE(markup ? "markup" : "plain");
        service.capabilities = markup ? QStringList{QStringLiteral("body-markup")} : QStringList{};
        DBusNotifier notifier(bus.address);
        std::atomic<bool> answered = false;
        notifier.post({"Zoom closed, recording saved", "Q&A <draft> recorded.", "source-ended"},
                      [&](Notifier::Failure) { answered = true; });
        ASSERT_TRUE(waitFor([&] { return answered.load(); }));
        EXPECT_EQ(service.calls().back().body,
                  markup ? QStringLiteral("Q&amp;A &lt;draft&gt; recorded.") : QStringLiteral("Q&A <draft> recorded."));
    }
}

TEST_F(DBusNotifierTest, isAllowedWhileAServiceAnswersAndRefusedWithoutOne) {
    DBusNotifier notifier(bus.address);
    std::atomic<int> status = -1;
    notifier.readStatus([&](int value) { status = value; });
    ASSERT_TRUE(waitFor([&] { return status != -1; }));
    EXPECT_EQ(status, Notifier::authorized);

    connection->unregisterService(DBusNotifier::service);
    std::atomic<int> granted = -1;
    Notifier::Failure postFailure;
    std::atomic<bool> posted = false;
    notifier.requestAuthorization([&](bool value, Notifier::Failure) { granted = value ? 1 : 0; });
    notifier.post({"Title", "Body", "recovered"},
                  [&](Notifier::Failure failure) { postFailure = failure, posted = true; });
    ASSERT_TRUE(waitFor([&] { return granted != -1 && posted; }));
    EXPECT_EQ(granted, 0);
    EXPECT_TRUE(postFailure);
}

TEST(DBusNotifierSession, reachesTheNotificationDaemonOfTheTestSession) {
    if (!std::getenv("TOVRIN_TEST_ENV") || !std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("DISPLAY"))
        GTEST_SKIP() << "no test session with a notification daemon: run the tests through scripts/test-env";
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name};
    QCoreApplication application(argc, argv);
    auto* interface = QDBusConnection::sessionBus().interface();
    if (!waitFor([&] { return interface && interface->isServiceRegistered(DBusNotifier::service).value(); }))
        GTEST_SKIP() << "no notification daemon owns the name on the test session's bus";
    DBusNotifier notifier;
    std::atomic<bool> answered = false;
    Notifier::Failure failure;
    notifier.post({"Tovrin test", "A notification from the test session.", "recovered"},
                  [&](Notifier::Failure value) { failure = value, answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered.load(); }));
    EXPECT_FALSE(failure) << *failure;
}

} // namespace
} // namespace tovrin
