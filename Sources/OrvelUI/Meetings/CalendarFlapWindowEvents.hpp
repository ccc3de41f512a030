#pragma once

#include <QObject>

#include "OrvelCore/Meetings/CalendarFlapEntrance.hpp"

class QWidget;

namespace tovrin {

// Tells an entrance when its window leaves the user's sight: closed, hidden, minimised or no
// longer the active window, and when another application comes to the front; and lets it ask
// whether this application is in front.
class CalendarFlapWindowEvents final : public QObject {
public:
    // `window` is what the entrance knows `widget` as. The entrance outlives `widget`, which
    // still reports its closing while it is destroyed.
    CalendarFlapWindowEvents(QWidget& widget, CalendarFlapEntrance& entrance, const CalendarFlapEntrance::Window& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_widget;
    CalendarFlapEntrance& m_entrance;
    const CalendarFlapEntrance::Window& m_window;
};

} // namespace tovrin
