#include "Platform/Linux/PortalDesktopAppearance.hpp"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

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
    FakeSettingsPortal()
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-settings-portal")) {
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

using PortalAppearance = ThemeSheetTest;

TEST_F(PortalAppearance, aDarkSchemeOnTheDesktopTurnsTheWindowsDarkLive) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus (run under scripts/test-env)";
    FakeSettingsPortal portal;
    if (!portal.isServing()) GTEST_SKIP() << "the settings portal's name is taken on this bus";

    PortalDesktopAppearance desktop;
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
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus (run under scripts/test-env)";
    PortalDesktopAppearance desktop;
    // The tests share one session bus, and the test above serves a portal on it for a moment:
    // wait for the bus to have none before calling it taken for good.
    if (!waitFor([&] { return !desktop.read().colorScheme; }))
        GTEST_SKIP() << "a settings portal answers on this bus";
    theme->appearance().follow(desktop);
    EXPECT_EQ(theme->scheme(), Appearance::light);
    EXPECT_FALSE(theme->reduceMotion());
}

} // namespace
} // namespace tovrin

#include "PortalAppearanceTests.moc"
