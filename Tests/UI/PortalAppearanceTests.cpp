#include "Platform/Linux/PortalDesktopAppearance.hpp"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

#include "Support/PrivateBus.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

// The desktop's settings portal as the test bus offers it: answers Read for the colour
// scheme and enable-animations and announces changes with SettingChanged. It serves on a
// thread of its own, since the reader asks with blocking calls from the main thread.
class FakeSettingsPortalObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    std::atomic<uint> colorScheme{0};
    std::atomic<bool> enableAnimations{true};

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        QVariant value;
        if (nameSpace == "org.freedesktop.appearance" && key == "color-scheme") value = colorScheme.load();
        else if (nameSpace == "org.gnome.desktop.interface" && key == "enable-animations")
            value = enableAnimations.load();
        if (!value.isValid()) {
            sendErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found");
            return {};
        }
        // Read wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }
};

class FakeSettingsPortal {
public:
    explicit FakeSettingsPortal(const std::string& address)
        : m_connection(QDBusConnection::connectToBus(QString::fromStdString(address), "fake-settings-portal")) {
        m_thread.start();
        m_object.moveToThread(&m_thread);
        m_serving = m_connection.isConnected() && m_connection.registerService("org.freedesktop.portal.Desktop") &&
                    m_connection.registerObject("/org/freedesktop/portal/desktop", &m_object,
                                                QDBusConnection::ExportAllSlots);
    }
    ~FakeSettingsPortal() {
        m_connection.unregisterObject("/org/freedesktop/portal/desktop");
        m_connection.unregisterService("org.freedesktop.portal.Desktop");
        m_thread.quit();
        m_thread.wait();
        QDBusConnection::disconnectFromBus("fake-settings-portal");
    }

    bool isServing() const { return m_serving; }

    void setColorScheme(uint scheme) {
        m_object.colorScheme = scheme;
        announce("org.freedesktop.appearance", "color-scheme", scheme);
    }
    void setEnableAnimations(bool on) {
        m_object.enableAnimations = on;
        announce("org.gnome.desktop.interface", "enable-animations", on);
    }

private:
    void announce(const QString& nameSpace, const QString& key, const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                         "org.freedesktop.portal.Settings", "SettingChanged");
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        m_connection.send(signal);
    }

    QDBusConnection m_connection;
    QThread m_thread;
    FakeSettingsPortalObject m_object;
    bool m_serving = false;
};

// Turns the event loop until `done` or five seconds have passed: the portal's signal comes
// over the bus.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A bus of the tests' own: on the shared session bus a real settings portal that the
// machine can start would take the name first, and answer with the desktop's own scheme.
class PortalAppearance : public ThemeSheetTest {
protected:
    void SetUp() override {
        ThemeSheetTest::SetUp();
        if (bus.address.empty()) GTEST_SKIP() << "dbus-daemon cannot start a private bus here";
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus("portal-reader");
        ThemeSheetTest::TearDown();
    }
    QDBusConnection readerBus() {
        return QDBusConnection::connectToBus(QString::fromStdString(bus.address), "portal-reader");
    }

    PrivateBus bus;
};

TEST_F(PortalAppearance, aDarkSchemeOnTheDesktopTurnsTheWindowsDarkLive) {
    FakeSettingsPortal portal(bus.address);
    ASSERT_TRUE(portal.isServing());

    PortalDesktopAppearance desktop(readerBus());
    theme->appearance().follow(desktop);
    EXPECT_EQ(theme->scheme(), Appearance::light);
    EXPECT_FALSE(theme->reduceMotion());
    auto sheet = coloursSheet();
    expectMatchesGolden(renderedImage(*sheet), "theme-colours-light");

    portal.setColorScheme(1);
    ASSERT_TRUE(waitFor([&] { return theme->scheme() == Appearance::dark; }));
    expectMatchesGolden(renderedImage(*sheet), "theme-colours-dark");

    portal.setEnableAnimations(false);
    ASSERT_TRUE(waitFor([&] { return theme->reduceMotion(); }));

    portal.setColorScheme(2); // prefers light
    ASSERT_TRUE(waitFor([&] { return theme->scheme() == Appearance::light; }));
}

TEST_F(PortalAppearance, withoutAPortalTheWindowsAreLightWithMotion) {
    PortalDesktopAppearance desktop(readerBus());
    EXPECT_FALSE(desktop.read().colorScheme);
    theme->appearance().follow(desktop);
    EXPECT_EQ(theme->scheme(), Appearance::light);
    EXPECT_FALSE(theme->reduceMotion());
}

} // namespace
} // namespace tovrin

#include "PortalAppearanceTests.moc"
