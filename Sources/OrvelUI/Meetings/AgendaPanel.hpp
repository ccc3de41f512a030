#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Meetings/AgendaListing.hpp"

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace tovrin {

class MeetingAgenda;
class RecordingsModel;
class ThemeText;

// The side panel of upcoming meetings on the recordings window's home, 280 wide: the meetings
// of the coming days under their day flaps, the next one with a Record button, and a refresh
// the user can ask for. Without meetings a notice says why.
class AgendaPanel final : public QWidget {
public:
    static constexpr int width = 280;

    AgendaPanel(MeetingAgenda& agenda, RecordingsModel& model, QWidget* parent = nullptr);
    ~AgendaPanel() override;

    bool manualRefresh() const { return m_refresh.manualRefresh(); }
    bool refreshFinished() const { return m_refresh.refreshFinished(); }
    const AgendaListing::Content& shownContent() const { return m_content; }
    QAbstractButton* refreshButton() const { return m_refreshButton; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void showRefreshState();
    void styleScroller();

    MeetingAgenda& m_agenda;
    RecordingsModel& m_model;
    AgendaRefresh m_refresh;
    AgendaListing::Content m_content;
    std::optional<bool> m_shownBusy;
    QAbstractButton* m_refreshButton;
    ThemeText* m_error;
    QScrollArea* m_scroll;
    QWidget* m_body = nullptr;
    std::optional<MainQueue::TimerID> m_minutes;
    std::vector<Connection> m_connections;
};

} // namespace tovrin
