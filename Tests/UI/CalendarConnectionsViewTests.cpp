#include "OrvelUI/Meetings/CalendarConnectionsView.hpp"

#include <QAbstractButton>

#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

class CalendarsPage : public ThemeSheetTest {
protected:
    TemporaryFolder folder;
    SettingsStore store{folder.path() / "settings.json", [](const std::string&) {}};
};

TEST_F(CalendarsPage, previewModesInLightAndDark) {
    ThemeSheet sheet(720);
    const std::pair<const char*, CalendarPanePreview> modes[] = {
        {"mixed", CalendarPanePreview::mixed},
        {"disconnected", CalendarPanePreview::disconnected},
        {"connecting", CalendarPanePreview::connecting},
        {"expired", CalendarPanePreview::expired},
        {"access denied", CalendarPanePreview::macDenied},
        {"this computer's", CalendarPanePreview::appleConnected},
        {"reading this computer's", CalendarPanePreview::appleConnecting},
    };
    for (const auto& [caption, mode] : modes) {
        auto* view = new CalendarConnectionsView(store, true, mode, &sheet);
        view->setFixedWidth(460);
        sheet.add(QString::fromUtf8(caption), view);
    }
    sheet.adjustSize();
    sheet.show();
    QApplication::processEvents();
    expectGoldenInBothAppearances(sheet, "calendar-connections");
}

TEST_F(CalendarsPage, aPreviewShowsOneButtonPerActionAndTheDeniedRowOpensTheDesktopsSettings) {
    CalendarConnectionsView view(store, true, CalendarPanePreview::macDenied, nullptr);
    QApplication::processEvents();
    QStringList labels;
    for (auto* button : view.findChildren<QAbstractButton*>()) labels << button->text();
    EXPECT_EQ(labels, (QStringList{"Connect", "Connect", "Open the Desktop's Settings"}));
}

// The rows' buttons read alike; a screen reader hears which calendar each acts on.
TEST_F(CalendarsPage, eachButtonIsHeardWithItsCalendar) {
    const struct {
        CalendarPanePreview mode;
        QStringList names;
    } cases[] = {
        {CalendarPanePreview::disconnected, {"Connect Google Calendar", "Connect Outlook", "Connect Calendars on this computer"}},
        {CalendarPanePreview::mixed, {"Connect Google Calendar", "Disconnect Outlook", "Connect Calendars on this computer"}},
        {CalendarPanePreview::expired, {"Connect Google Calendar", "Reconnect Outlook", "Connect Calendars on this computer"}},
    };
    for (const auto& c : cases) {
        CalendarConnectionsView view(store, true, c.mode, nullptr);
        QApplication::processEvents();
        QStringList names;
        for (auto* button : view.findChildren<QAbstractButton*>()) names << button->accessibleName();
        EXPECT_EQ(names.join(" | ").toStdString(), c.names.join(" | ").toStdString());
    }
}

} // namespace
} // namespace tovrin
