#pragma once

#include <QWidget>

#include <functional>

#include "OrvelCore/Meetings/AgendaListing.hpp"

class QAbstractButton;

namespace tovrin {

class CalendarFlapEntrance;

// The building blocks both agenda views share.
namespace AgendaBlocks {

// One meeting: its time over its title and calendar, with a Record button when it offers one.
class MeetingRow final : public QWidget {
public:
    // `onRecord` set: the row offers recording, disabled while `busy`.
    MeetingRow(const AgendaListing::Row& row, bool compact, bool busy, std::function<void()> onRecord,
               QWidget* parent);

    QSize sizeHint() const override;
    QAbstractButton* recordButton() const { return m_record; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AgendaListing::Row m_row;
    bool m_compact;
    QAbstractButton* m_record = nullptr;
};

// A day's heading: its day of the month on the flap, its name and month beside it.
QWidget* dayHeader(CalendarFlapEntrance& entrance, const AgendaListing::Day& day, bool compact, QWidget* parent);

// What stands in for the meetings: a title, a line of explanation and, for the notices the user
// can act on, a button to the calendar settings calling `onOpenCalendars`.
QWidget* notice(AgendaListing::Notice notice, bool compact, std::function<void()> onOpenCalendars, QWidget* parent);

} // namespace AgendaBlocks

} // namespace tovrin
