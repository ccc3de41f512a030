#include "OrvelUI/Meetings/CalendarFlapWindowEvents.hpp"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <functional>

#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using CalendarFlapWindowEventsTest = ThemeSheetTest;

class WidgetWindow final : public CalendarFlapEntrance::Window {
public:
    explicit WidgetWindow(const QWidget& widget) : m_widget(widget) {}
    bool isShown() const override { return m_widget.isVisible() && !m_widget.isMinimized(); }

private:
    const QWidget& m_widget;
};

TEST_F(CalendarFlapWindowEventsTest, whatTakesTheWindowAwayEndsARunningEntrance) {
    struct Case {
        const char* name;
        std::function<void(QWidget&)> happen;
    };
    const Case cases[] = {
        {"closed", [](QWidget& widget) { widget.close(); }},
        {"hidden", [](QWidget& widget) { widget.hide(); }},
        {"minimised", [](QWidget& widget) { widget.setWindowState(Qt::WindowMinimized); }},
        {"no longer active",
         [](QWidget& widget) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(&widget, &deactivate);
         }},
        {"another application in front",
         [](QWidget&) { Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive); }},
    };
    for (const Case& c : cases) {
        CalendarFlapEntrance entrance({queue, queue, {}}); // outlives the window, which tells it of its closing
        QWidget widget;
        auto window = std::make_shared<WidgetWindow>(widget);
        new CalendarFlapWindowEvents(widget, entrance, *window);
        widget.show();
        widget.activateWindow();
        QApplication::processEvents();
        entrance.arm(window);
        entrance.play(false, std::nullopt);
        ASSERT_TRUE(entrance.started()) << c.name << ": the application is in front";
        c.happen(widget);
        EXPECT_FALSE(entrance.started()) << c.name;
        EXPECT_TRUE(entrance.consumed()) << c.name;
    }
}

TEST_F(CalendarFlapWindowEventsTest, anotherWindowsEventsAndAResizeLeaveTheEntranceRunning) {
    CalendarFlapEntrance entrance({queue, queue, {}});
    QWidget widget;
    QWidget other;
    auto window = std::make_shared<WidgetWindow>(widget);
    auto otherWindow = std::make_shared<WidgetWindow>(other);
    new CalendarFlapWindowEvents(widget, entrance, *window);
    new CalendarFlapWindowEvents(other, entrance, *otherWindow);
    other.show();
    widget.show();
    widget.activateWindow();
    QApplication::processEvents();
    entrance.arm(window);
    entrance.play(false, std::nullopt);
    ASSERT_TRUE(entrance.started());
    widget.resize(500, 400);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    other.hide();
    EXPECT_TRUE(entrance.started()) << "only the armed window's leaving counts";
}

} // namespace
} // namespace tovrin
