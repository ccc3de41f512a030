#include "OrvelCore/Meetings/CalendarConnectionsPane.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/CalendarConnections.hpp"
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
        {macDenied, {notConnected, notConnected, {"Not available on this computer", Action::none}}},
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

// The connections of the running application with accounts in memory and no browser.
struct CalendarPaneLive : ::testing::Test {
    ManualMainQueue queue;
    UserDefaults defaults;
    CalendarMemoryCredentials stored;
    CalendarConnections connections{CalendarConnections::Services{
        .mainQueue = queue,
        .clock = queue,
        .defaults = defaults,
        .credentials = stored.access(),
        .configuration = [] { return std::optional<CalendarOAuthConfig>(); },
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
    // This computer's calendars have no row: there are none the program reads.
    expectRows(rows,
               {{"Connected as ana@example.com", Action::disconnect},
                {"Outlook needs you to sign in again.", Action::reconnect, true}},
               "live");

    connections.connected.clear();
    connections.needsReconnect.clear();
    connections.busy = CalendarProvider::outlook;
    connections.requestingApple = true;
    const auto signingIn = CalendarConnectionsPane::rows(CalendarConnectionsPane::liveState(connections));
    EXPECT_EQ(signingIn[1].action, Action::cancel);
    EXPECT_FALSE(signingIn[0].enabled);
    EXPECT_EQ(signingIn.size(), 2u);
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
