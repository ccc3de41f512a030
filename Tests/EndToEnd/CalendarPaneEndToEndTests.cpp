#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/CalendarConnections.hpp"
#include "OrvelCore/Meetings/CalendarCredentials.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelUI/Meetings/CalendarConnectionsView.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "Support/FakeBrowser.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/OAuthProviderServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

// Qt last: its "emit" keyword would clash with the signals of the core headers.
#include <QAbstractButton>
#include <QApplication>

namespace tovrin {
namespace {

QAbstractButton* shownButton(QWidget& root, const QString& text, std::size_t index) {
    std::size_t seen = 0;
    for (auto* button : root.findChildren<QAbstractButton*>()) {
        if (button->text() != text || !button->isVisibleTo(&root)) continue;
        if (seen++ == index) return button;
    }
    return nullptr;
}

TEST(CalendarPaneEndToEnd, theLivePageConnectsGoogleThroughTheBrowserIntoTheKeyringThenDisconnectsIt) {
    if (!std::getenv("TOVRIN_TEST_KEYRING")) GTEST_SKIP() << "no unlocked Secret Service keyring: run the tests through scripts/test-env";
    static int argc = 1;
    static char name[] = "CalendarPaneEndToEnd";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    if (!QCoreApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        application = std::make_unique<QApplication>(argc, argv);
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "this process already runs a Qt application without widgets";

    TemporaryFolder folder;
    OAuthProviderServer provider(folder.path(), "client-1");
    ScopedEnvironment environment({{"TOVRIN_TEST_CA", provider.authorityFile().string()},
                                   {"TOVRIN_GOOGLE_OAUTH_URL", provider.baseURL()},
                                   {"TOVRIN_MICROSOFT_LOGIN_URL", provider.baseURL()}});
    ManualMainQueue queue;
    ThemeEnvironment theme(queue, queue);
    useInterfaceLanguage("en");
    UserDefaults defaults;
    SecretServiceKeychain keychain;
    FakeBrowser browser{provider.authorityFile()};
    CalendarConnections connections({
        .mainQueue = queue,
        .clock = queue,
        .defaults = defaults,
        .credentials = CalendarCredentialStore::access(keychain),
        .configuration = [] { return CalendarOAuthConfig{{{"client-1", {}}}, {{"client-1", {}}}}; },
        .browser = &browser,
        .localCalendars = nullptr,
        .activate = {},
        .reader = {},
    });
    struct Forget {
        SecretServiceKeychain& keychain;
        ~Forget() {
            keychain.removeAll(CalendarCredentialStore::service);
            CalendarConnections::setShared(nullptr);
        }
    } forget{keychain};
    CalendarConnections::setShared(&connections);

    SettingsStore store{folder.path() / "settings.json", [](const std::string&) {}};
    CalendarConnectionsView page(store, false, CalendarPanePreview::mixed, nullptr);
    page.show();
    QApplication::processEvents();
    const auto googleRow = [&] { return page.shownRows().front(); };
    ASSERT_EQ(googleRow().status, "Not connected");
    ASSERT_EQ(page.shownRows().size(), 3u) << "Google, Outlook and the calendars on this computer";

    QAbstractButton* connect = shownButton(page, "Connect", 0); // Google's row comes first
    ASSERT_TRUE(connect);
    connect->click();
    EXPECT_EQ(googleRow().status, "Complete sign-in in your browser");
    EXPECT_EQ(googleRow().action, CalendarPaneRow::Action::cancel);
    queue.runUntil([&] { return connections.connected.contains(CalendarProvider::google); });
    browser.settle();
    QApplication::processEvents();
    EXPECT_EQ(googleRow().action, CalendarPaneRow::Action::disconnect);
    EXPECT_TRUE(googleRow().status.starts_with("Connected")) << googleRow().status;
    EXPECT_TRUE(keychain.contains(CalendarCredentialStore::service, "google"));
    ASSERT_EQ(browser.opened().size(), 1u);
    EXPECT_TRUE(browser.opened().front().starts_with(provider.baseURL()));

    QAbstractButton* disconnect = shownButton(page, "Disconnect", 0);
    ASSERT_TRUE(disconnect);
    disconnect->click();
    QApplication::processEvents();
    EXPECT_EQ(googleRow().status, "Not connected");
    EXPECT_FALSE(keychain.contains(CalendarCredentialStore::service, "google"));
    EXPECT_TRUE(connections.connected.empty());
}

} // namespace
} // namespace tovrin
