#pragma once

#include <QWidget>

#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Meetings/CalendarConnectionsPane.hpp"

class QVBoxLayout;

namespace tovrin {

class SettingsStore;

// The Calendars page of the settings window: a card with a row per calendar source. In
// preview it draws the fixed picture of `previewMode`; otherwise it follows the calendar
// connections of the running application and its buttons act on them.
class CalendarConnectionsView : public QWidget {
    Q_OBJECT
public:
    CalendarConnectionsView(SettingsStore& store, bool preview, CalendarPanePreview previewMode, QWidget* parent);

    const std::vector<CalendarPaneRow>& shownRows() const { return m_rows; }

private:
    void refresh();

    bool m_preview;
    CalendarPanePreview m_mode;
    QVBoxLayout* m_column;
    QWidget* m_group = nullptr;
    std::vector<CalendarPaneRow> m_rows;
    Connection m_changed;
};

} // namespace tovrin
