#include "OrvelCore/Meetings/CalendarConnectionsPane.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/CalendarConnections.hpp"
#include "OrvelCore/Platform/LocalCalendars.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using Action = CalendarPaneRow::Action;

struct Shown {
    std::string status;
    Action action;
    bool warning = false;
};

void expectRows(const std::vector<CalendarPaneRow>& rows, const std::vector<Shown>& expected,
                const std::string& label) {
    ASSERT_EQ(rows.size(), expected.size()) << label;
    EXPECT_EQ(rows[0].source, CalendarPaneRow::Source::google);
    EXPECT_EQ(rows[1].source, CalendarPaneRow::Source::outlook);
    if (rows.size() > 2) {
        EXPECT_EQ(rows[2].source, CalendarPaneRow::Source::computer);
    }
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index].status, expected[index].status) << label << " row " << index;
        EXPECT_EQ(rows[index].action, expected[index].action) << label << " row " << index;
        EXPECT_EQ(rows[index].warning, expected[index].warning) << label << " row " << index;
    }
}

TEST(CalendarConnectionsPane, eachPreviewModeDrawsItsOwnRows) {
    using enum CalendarPanePreview;
    const Shown notConnected{"Not connected", Action::connect};
    const Shown outlookConnected{"Connected as sam@example.com", Action::disconnect};
    const struct {
        CalendarPanePreview mode;
        std::vector<Shown> rows;
    } cases[] = {
        {mixed, {notConnected, outlookConnected, notConnected}},
        {disconnected, {notConnected, notConnected, notConnected}},
        {connecting, {{"Complete sign-in in your browser", Action::cancel}, notConnected, notConnected}},
        {expired, {notConnected, {"Sign in again to keep reading", Action::reconnect, true}, notConnected}},
        {macDenied, {notConnected, notConnected, {"Access denied", Action::openSettings, true}}},
        {appleConnected, {notConnected, notConnected, {"Connected · read only", Action::none}}},
        {appleConnecting, {notConnected, notConnected, {"Reading the calendars on this computer", Action::none}}},
    };
    for (const auto& test : cases) {
        const auto rows = CalendarConnectionsPane::rows(CalendarConnectionsPane::previewState(test.mode));
        expectRows(rows, test.rows, "mode " + std::to_string(static_cast<int>(test.mode)));
    }
    // While Google signs in, Outlook cannot start a second sign-in.
    const auto rows = CalendarConnectionsPane::rows(CalendarConnectionsPane::previewState(connecting));
    EXPECT_TRUE(rows[0].enabled);
    EXPECT_FALSE(rows[1].enabled);
}

class StubLocalCalendars final : public LocalCalendars {
public:
    Authorization authorization() override { return status; }
    std::vector<Event> events(std::chrono::system_clock::time_point, std::chrono::system_clock::time_point) override {
        return {};
    }
    void readEvents(std::chrono::system_clock::time_point, std::chrono::system_clock::time_point,
                    std::function<void(Reading)> completion) override {
        completion({});
    }
    void requestAccess(std::function<void(bool)> completion) override { completion(status == Authorization::fullAccess); }
    void openSettings() override { ++settingsOpened; }

    Authorization status = Authorization::notDetermined;
    int settingsOpened = 0;
};

// The connections of the running application with accounts in memory and no browser.
struct CalendarPaneLive : ::testing::Test {
    ManualMainQueue queue;
    StubLocalCalendars local;
    UserDefaults defaults;
    CalendarMemoryCredentials stored;
    CalendarConnections connections{CalendarConnections::Services{
        .mainQueue = queue,
        .clock = queue,
        .defaults = defaults,
        .credentials = stored.access(),
        .configuration = [] { return std::optional<CalendarOAuthConfig>(); },
        .localCalendars = &local,
        .activate = [] {},
    }};
};

TEST_F(CalendarPaneLive, rowsFollowThePublishedStateOfTheConnections) {
    connections.connected = {CalendarProvider::google, CalendarProvider::outlook};
    connections.names[CalendarProvider::google] = "ana@example.com";
    connections.needsReconnect = {CalendarProvider::outlook};
    connections.problems[CalendarProvider::outlook] = "Outlook needs you to sign in again.";
    const auto rows = CalendarConnectionsPane::rows(CalendarConnectionsPane::liveState(connections));
    // A connected account uses local calendars only when the user chose them.
    expectRows(rows,
               {{"Connected as ana@example.com", Action::disconnect},
                {"Outlook needs you to sign in again.", Action::reconnect, true},
                {"Not connected", Action::connect}},
               "live");

    connections.connected.clear();
    connections.needsReconnect.clear();
    connections.busy = CalendarProvider::outlook;
    connections.requestingApple = true;
    const auto signingIn = CalendarConnectionsPane::rows(CalendarConnectionsPane::liveState(connections));
    EXPECT_EQ(signingIn[1].action, Action::cancel);
    EXPECT_FALSE(signingIn[0].enabled);
    EXPECT_EQ(signingIn[2].status, "Reading the calendars on this computer");
}

TEST_F(CalendarPaneLive, theComputersRowFollowsTheChoiceAndTheStoresAccess) {
    using Authorization = LocalCalendars::Authorization;
    const struct {
        const char* name;
        Authorization status;
        std::optional<bool> chosen;
        Shown row;
    } cases[] = {
        {"the store answers, nothing chosen", Authorization::fullAccess, std::nullopt, {"Connected · read only", Action::none}},
        {"the store answers, turned off", Authorization::fullAccess, false, {"Not connected", Action::connect}},
        {"no store", Authorization::notDetermined, std::nullopt, {"Not connected", Action::connect}},
        {"refused", Authorization::denied, true, {"Access denied", Action::openSettings, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        local.status = c.status;
        if (c.chosen) defaults.set(CalendarConnections::useLocalCalendarsKey, *c.chosen);
        else defaults.remove(CalendarConnections::useLocalCalendarsKey);
        const auto rows = CalendarConnectionsPane::rows(CalendarConnectionsPane::liveState(connections));
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[2].status, c.row.status);
        EXPECT_EQ(rows[2].action, c.row.action);
        EXPECT_EQ(rows[2].warning, c.row.warning);
    }

    // The refused row opens the desktop's settings; a change of the store redraws the page.
    int redraws = 0;
    Connection watch = connections.changed.connect([&] { ++redraws; });
    CalendarConnectionsPane::perform(connections, CalendarConnectionsPane::rows(CalendarConnectionsPane::liveState(connections))[2]);
    EXPECT_EQ(local.settingsOpened, 1);
    local.changed.emit();
    EXPECT_EQ(redraws, 1);
}

TEST_F(CalendarPaneLive, actionsReachTheConnections) {
    // No client settings: a sign-in cannot start, and says so instead of waiting forever.
    auto rows = CalendarConnectionsPane::rows(CalendarConnectionsPane::liveState(connections));
    CalendarConnectionsPane::perform(connections, rows[0]);
    queue.runPending();
    EXPECT_FALSE(connections.busy.has_value());
    EXPECT_TRUE(connections.error.has_value());

    // A disabled row does nothing.
    connections.error.reset();
    auto disabled = rows[1];
    disabled.enabled = false;
    CalendarConnectionsPane::perform(connections, disabled);
    queue.runPending();
    EXPECT_FALSE(connections.error.has_value());
}

} // namespace
} // namespace tovrin
