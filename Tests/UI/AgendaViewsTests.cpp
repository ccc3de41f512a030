#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <ctime>
#include <map>

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Meetings/MeetingAgenda.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelUI/Meetings/AgendaBlocks.hpp"
#include "OrvelUI/Meetings/AgendaPanel.hpp"
#include "OrvelUI/Meetings/CalendarDayFlapView.hpp"
#include "OrvelUI/Meetings/CompactAgenda.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

// Noon of Saturday, 14 June 2025, in UTC.
const Date today = Date(std::chrono::seconds(1'749'902'400));

AgendaMeeting meeting(std::string id, std::string title, Date start, std::chrono::minutes length,
                      std::string calendar = "ana@example.com") {
    AgendaMeeting result;
    result.id = std::move(id);
    result.title = std::move(title);
    result.start = start;
    result.end = start + length;
    result.calendar = std::move(calendar);
    return result;
}

std::vector<AgendaMeeting> week() {
    return {
        meeting("review", "Design review", today - 30min, 60min),
        meeting("one", "1:1 with Ana", today + 3h, 30min),
        meeting("planning", "Sprint planning", today + 22h, 60min, "Team"),
        meeting("customer", "Quarterly business review with the customer success team and the sales leads",
                today + 24h * 3 - 3h, 45min),
    };
}

std::vector<QAbstractButton*> buttonsTitled(QWidget& root, const QString& text) {
    std::vector<QAbstractButton*> found;
    for (auto* button : root.findChildren<QAbstractButton*>())
        if (button->text() == text && button->isVisibleTo(&root)) found.push_back(button);
    return found;
}

class AgendaViews : public ThemeSheetTest {
protected:
    AgendaViews() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        queue.setNow(today);
        std::filesystem::create_directories(library.root);
        model.calendarFlap.setPreviewElapsed(2.0); // the day flaps at rest
        model.onRecordMeeting = [this](const AgendaMeeting& chosen) { recorded.push_back(chosen.id); };
        model.onOpenCalendars = [this] { ++calendarsOpened; };
    }

    // Removes the widgets a rebuild let go.
    static void settle() {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TemporaryFolder folder;
    RecordingLibrary library{folder / "Recordings"};
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    RecordingsModel model{library, settings, live, queue, queue};
    std::vector<std::string> recorded;
    int calendarsOpened = 0;
};

TEST_F(AgendaViews, panelSheet) {
    MeetingAgenda meetings;
    meetings.preview(week(), true, false);
    MeetingAgenda disconnected;
    disconnected.preview({}, false, false);
    MeetingAgenda denied;
    denied.preview({}, false, true);
    MeetingAgenda empty;
    empty.preview({}, true, false);
    ThemeSheet sheet(1400);
    std::vector<AgendaPanel*> panels;
    for (MeetingAgenda* agenda : {&meetings, &disconnected, &denied, &empty}) {
        panels.push_back(new AgendaPanel(*agenda, model));
        panels.back()->setFixedHeight(560);
    }
    sheet.add("meetings; no calendar; refused; none", sheet.row({panels[0], panels[1], panels[2], panels[3]}));
    sheet.show();
    settle();
    expectGoldenInBothAppearances(sheet, "agenda-panel");
}

TEST_F(AgendaViews, compactSheet) {
    MeetingAgenda meetings;
    meetings.preview(week(), true, false);
    MeetingAgenda disconnected;
    disconnected.preview({}, false, false);
    MeetingAgenda denied;
    denied.preview({}, false, true);
    MeetingAgenda empty;
    empty.preview({}, true, false);
    RecordingsModel expandedModel{library, settings, live, queue, queue};
    expandedModel.calendarFlap.setPreviewElapsed(2.0);
    expandedModel.previewAgendaExpanded = true;
    RecordingsModel threeModel{library, settings, live, queue, queue};
    threeModel.calendarFlap.setPreviewElapsed(2.0);
    threeModel.previewAgendaExpanded = true;
    threeModel.previewAgendaCount = 3;

    ThemeSheet sheet(880);
    // As wide as the home's column in a window just too narrow for the side panel.
    const auto compact = [](MeetingAgenda& agenda, RecordingsModel& owner) {
        auto* view = new CompactAgenda(agenda, owner);
        view->setFixedWidth(640);
        return view;
    };
    sheet.add("collapsed", compact(meetings, model));
    sheet.add("expanded", compact(meetings, expandedModel));
    sheet.add("expanded, count 3", compact(meetings, threeModel));
    sheet.add("disconnected", compact(disconnected, model));
    sheet.add("denied", compact(denied, model));
    sheet.add("empty", compact(empty, model));
    sheet.show();
    settle();
    expectGoldenInBothAppearances(sheet, "compact-agenda");
}

// The side panel has a fixed width: a notice's title longer than it, as in Spanish, wraps
// instead of widening the words past the panel's edge.
TEST_F(AgendaViews, theNoticesStayInsideThePanelInSpanish) {
    useInterfaceLanguage("es");
    struct Case {
        const char* name;
        bool connected;
        bool accessDenied;
        bool incomplete = false;
    };
    const Case cases[] = {{"disconnected", false, false},
                          {"denied", false, true},
                          {"empty", true, false},
                          {"not read in full", true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingAgenda agenda;
        agenda.localIncomplete = c.incomplete;
        agenda.preview({}, c.connected, c.accessDenied);
        AgendaPanel panel(agenda, model);
        panel.resize(AgendaPanel::width, 560);
        panel.show();
        settle();
        const int edge = panel.QWidget::width() - panel.layout()->contentsMargins().right();
        for (const QLabel* label : panel.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&panel) || label->text().isEmpty()) continue;
            const std::string text = label->text().toStdString();
            EXPECT_LE(label->mapTo(&panel, QPoint(label->width(), 0)).x(), edge) << text;
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << text << ": cut short";
        }
    }
    useInterfaceLanguage("en");
}

TEST_F(AgendaViews, theNextMeetingAloneOffersRecordingAndNotWhileARecordingRuns) {
    MeetingAgenda agenda;
    agenda.preview(week(), true, false);
    AgendaPanel panel(agenda, model);
    CompactAgenda compact(agenda, model);
    for (QWidget* view : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&compact)}) {
        view->show();
        settle();
        auto records = buttonsTitled(*view, "Record");
        ASSERT_EQ(records.size(), 1u);
        // A screen reader hears which meeting it records, not the header's word again.
        const QString name = records.front()->accessibleName();
        EXPECT_TRUE(name.startsWith("Record ") && name.size() > 7) << name.toStdString();
        records.front()->click();
    }
    EXPECT_EQ(recorded, (std::vector<std::string>{"review", "review"}));

    model.calendarRecordingBusy = true;
    model.changed.emit();
    settle();
    for (QWidget* view : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&compact)}) {
        auto records = buttonsTitled(*view, "Record");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_FALSE(records.front()->isEnabled());
    }
}

// A screen reader hears each meeting with the time and calendar drawn beside its title, and
// the day's number that the cards draw; what takes the keyboard besides the buttons is named.
TEST_F(AgendaViews, aScreenReaderHearsTheMeetingsAndEachKeyboardStopByName) {
    MeetingAgenda agenda;
    agenda.preview(week(), true, false);
    AgendaPanel panel(agenda, model);
    CompactAgenda compact(agenda, model);
    for (QWidget* view : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&compact)}) {
        view->show();
        settle();
        std::map<std::string, std::string> heard;
        std::vector<std::string> days;
        for (const QWidget* widget : view->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(view)) continue;
            if (dynamic_cast<const AgendaBlocks::MeetingRow*>(widget))
                heard[widget->accessibleName().toStdString()] = widget->accessibleDescription().toStdString();
            if (dynamic_cast<const CalendarDayFlapView*>(widget)) days.push_back(widget->accessibleName().toStdString());
            if (widget->focusPolicy() & Qt::TabFocus) {
                const QAccessibleInterface* reader =
                    QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
                const bool named =
                    reader && !reader->text(QAccessible::Name).isEmpty() && reader->role() != QAccessible::Client;
                EXPECT_TRUE(qobject_cast<const QAbstractButton*>(widget) || named)
                    << widget->metaObject()->className() << " takes the keyboard unnamed";
            }
        }
        EXPECT_EQ(heard["Design review"], "Now \u00B7 11:30\u202FAM \u2013 12:30\u202FPM, ana@example.com");
        // Folded, the compact list shows its first meeting alone.
        if (view == &panel) {
            EXPECT_EQ(heard["1:1 with Ana"], "3:00\u202FPM \u2013 3:30\u202FPM, ana@example.com");
            EXPECT_EQ(heard["Sprint planning"], "10:00\u202FAM \u2013 11:00\u202FAM, Team");
        }
        EXPECT_FALSE(days.empty());
        EXPECT_EQ(days.front(), "14");
    }
}

// The folded list's button is drawn as a count ("3 more"), which says of what only by where it
// stands: a screen reader hears what it opens as its description, in the interface's language.
// Once the list is open, its "Show less" says it all.
TEST_F(AgendaViews, theFoldedListsButtonIsDescribedByWhatItOpens) {
    struct Case {
        const char* language;
        const char* label;
        const char* description;
    };
    const Case cases[] = {{"en", "3 more", "Shows more of your upcoming meetings"},
                          {"es", "3 más", "Muestra más de tus próximas reuniones"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        useInterfaceLanguage(c.language);
        MeetingAgenda agenda;
        agenda.preview(week(), true, false);
        CompactAgenda compact(agenda, model);
        compact.show();
        settle();
        ASSERT_TRUE(compact.toggleButton());
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(compact.toggleButton());
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), c.label);
        EXPECT_EQ(reader->text(QAccessible::Description).toStdString(), c.description);

        compact.toggleButton()->click();
        settle();
        ASSERT_TRUE(compact.toggleButton());
        EXPECT_TRUE(compact.toggleButton()->accessibleDescription().isEmpty()) << "the open list's Show less";
    }
    useInterfaceLanguage("en");
}

// The meetings come after the window is up, with the calendars' answer, and a button of the
// compact list makes its card anew: Tab still goes through the agenda where it stands on the
// screen, before what lies below it, and the keyboard stays on the button that was pressed.
TEST_F(AgendaViews, theAgendaThatComesLateStandsInTheTabOrderWhereItIsShownAndKeepsTheKeyboard) {
    MeetingAgenda agenda;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* above = new QuietButton("Above", QuietButton::Border::bordered, Theme::ink, &window);
    auto* compact = new CompactAgenda(agenda, model, &window);
    auto* below = new QuietButton("Below", QuietButton::Border::bordered, Theme::ink, &window);
    column->addWidget(above);
    column->addWidget(compact);
    column->addWidget(below);
    KeyboardFocus::arrangeTabOrder(window);
    window.show();
    settle();
    agenda.preview(week(), true, false);
    settle();
    const auto label = [](const QWidget* control) {
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        return (button ? button->text() : control->accessibleName()).toStdString();
    };
    // The chain Tab follows, from the control above the agenda round to it again.
    std::vector<std::string> order;
    QWidget* stop = above;
    do {
        order.push_back(label(stop));
        do stop = stop->nextInFocusChain();
        while (stop != above && (!(stop->focusPolicy() & Qt::TabFocus) || !stop->isVisibleTo(&window)));
    } while (stop != above);
    ASSERT_TRUE(compact->toggleButton());
    EXPECT_EQ(order.front(), "Above");
    EXPECT_EQ(order.back(), "Below") << "the agenda's controls stand between, as on the screen";
    EXPECT_NE(std::find(order.begin(), order.end(), "3 more"), order.end());

    compact->toggleButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(compact->toggleButton(), Qt::Key_Space);
    settle();
    ASSERT_TRUE(compact->expanded());
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget(), compact->toggleButton()) << "the keyboard stays on the list's button";
    EXPECT_EQ(compact->toggleButton()->text(), "Show less");
}

TEST_F(AgendaViews, theNoticesLeadToTheCalendarSettingsWhereTheUserCanAct) {
    struct Case {
        bool connected;
        bool denied;
        const char* button; // none: nothing to act on
    };
    const Case cases[] = {
        {false, false, "Connect Calendar"},
        {false, true, "Calendar Settings"},
        {true, false, nullptr},
    };
    for (const Case& c : cases) {
        MeetingAgenda agenda;
        agenda.preview({}, c.connected, c.denied);
        AgendaPanel panel(agenda, model);
        CompactAgenda compact(agenda, model);
        for (QWidget* view : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&compact)}) {
            view->show();
            settle();
            calendarsOpened = 0;
            if (!c.button) {
                EXPECT_TRUE(buttonsTitled(*view, "Connect Calendar").empty());
                EXPECT_TRUE(buttonsTitled(*view, "Calendar Settings").empty());
                continue;
            }
            auto buttons = buttonsTitled(*view, c.button);
            ASSERT_EQ(buttons.size(), 1u) << c.button;
            buttons.front()->click();
            EXPECT_EQ(calendarsOpened, 1) << c.button;
        }
    }
}

// While the first read of the connected calendars is out, the home's list and the panel say
// nothing of them; the empty notice comes once the read has answered.
TEST_F(AgendaViews, nothingIsSaidOfTheCalendarsWhileTheirFirstReadIsOut) {
    const auto says = [](QWidget& view, const QString& text) {
        settle();
        for (auto* label : view.findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(&view)) return true;
        return false;
    };
    const QString empty = "Nothing on your calendars for the next seven days.";
    MeetingAgenda agenda; // without sources: the test sets what a read would publish
    agenda.connected = true;
    agenda.firstReadPending = true;
    AgendaPanel panel(agenda, model);
    CompactAgenda compact(agenda, model);
    for (QWidget* view : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&compact)}) {
        view->show();
        EXPECT_FALSE(says(*view, empty));
        EXPECT_FALSE(says(*view, "No upcoming meetings"));
    }
    agenda.firstReadPending = false;
    agenda.changed.emit();
    for (QWidget* view : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&compact)})
        EXPECT_TRUE(says(*view, empty)) << "the read found nothing";
}

TEST_F(AgendaViews, theRefreshButtonRefreshesAndSaysSoForAMoment) {
    MeetingAgenda agenda; // without sources a refresh is over at once
    agenda.connected = true;
    AgendaPanel panel(agenda, model);
    panel.show();
    ASSERT_EQ(panel.refreshButton()->text(), "Refresh");
    panel.refreshButton()->click();
    EXPECT_EQ(agenda.refreshes(), 1);
    EXPECT_TRUE(panel.refreshFinished());
    EXPECT_EQ(panel.refreshButton()->text(), "Updated");
    queue.advanceBy(AgendaRefresh::acknowledgement);
    EXPECT_FALSE(panel.refreshFinished());
    EXPECT_EQ(panel.refreshButton()->text(), "Refresh");
}

TEST_F(AgendaViews, aLiveAgendaLetsEndedMeetingsGoAsTimePasses) {
    MeetingAgenda agenda;
    agenda.connected = true;
    agenda.setMeetings(week());
    AgendaPanel panel(agenda, model);
    CompactAgenda compact(agenda, model);
    ASSERT_EQ(panel.shownContent().meetingCount(), 4u);
    ASSERT_EQ(compact.shownMeetings().front().id, "review");

    queue.advanceBy(31min); // the review ended a minute ago
    EXPECT_EQ(panel.shownContent().meetingCount(), 3u);
    EXPECT_EQ(panel.shownContent().days.front().rows.front().meeting.id, "one");
    EXPECT_EQ(compact.shownMeetings().front().id, "one");
}

TEST_F(AgendaViews, theCompactListOpensToItsCountThenToEveryMeetingAndCloses) {
    MeetingAgenda agenda;
    agenda.preview(week(), true, false);
    CompactAgenda compact(agenda, model);
    compact.show();
    const auto ids = [&] {
        std::vector<std::string> shown;
        for (const auto& item : compact.shownMeetings()) shown.push_back(item.id);
        return shown;
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{"review"}));
    ASSERT_TRUE(compact.toggleButton());
    EXPECT_EQ(compact.toggleButton()->text(), "3 more");
    EXPECT_FALSE(compact.showAllButton());

    compact.toggleButton()->click();
    settle();
    EXPECT_TRUE(compact.expanded());
    EXPECT_EQ(ids(), (std::vector<std::string>{"review", "one"}));
    EXPECT_EQ(compact.toggleButton()->text(), "Show less");
    ASSERT_TRUE(compact.showAllButton());
    EXPECT_EQ(compact.showAllButton()->text(), "Show all 4");

    compact.showAllButton()->click();
    settle();
    EXPECT_TRUE(compact.showingAll());
    EXPECT_EQ(ids(), (std::vector<std::string>{"review", "one", "planning", "customer"}));
    EXPECT_FALSE(compact.showAllButton());

    compact.toggleButton()->click();
    settle();
    EXPECT_FALSE(compact.expanded());
    EXPECT_FALSE(compact.showingAll());
    EXPECT_EQ(ids(), (std::vector<std::string>{"review"}));

    // The design tool's poses: opened, with a count of its own.
    model.previewAgendaExpanded = true;
    model.previewAgendaCount = 3;
    model.changed.emit();
    EXPECT_EQ(ids(), (std::vector<std::string>{"review", "one", "planning"}));
}

} // namespace
} // namespace tovrin
