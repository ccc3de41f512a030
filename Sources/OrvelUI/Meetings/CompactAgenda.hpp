#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Meetings/AgendaListing.hpp"

class QAbstractButton;
class QVBoxLayout;

namespace tovrin {

class MeetingAgenda;
class RecordingsModel;

// The upcoming meetings as a card in the home's column, for windows too narrow for the side
// panel: the next meeting under its day flap; expanded, the next few; then all of them.
class CompactAgenda final : public QWidget {
public:
    CompactAgenda(MeetingAgenda& agenda, RecordingsModel& model, QWidget* parent = nullptr);
    ~CompactAgenda() override;

    bool expanded() const { return m_expanded; }
    bool showingAll() const { return m_showingAll; }
    // The meetings listed now, in order.
    std::vector<AgendaMeeting> shownMeetings() const;
    // "4 more" / "Show less" at the top, "Show all 5" at the foot; none when not offered.
    QAbstractButton* toggleButton() const { return m_toggle; }
    QAbstractButton* showAllButton() const { return m_showAll; }

private:
    void rebuild(bool force = false);
    bool expandedNow() const;

    MeetingAgenda& m_agenda;
    RecordingsModel& m_model;
    bool m_expanded = false;
    bool m_showingAll = false;
    struct Shown {
        AgendaListing::Content content;
        bool busy = false;
        bool expanded = false;
        bool showingAll = false;
        int limit = 0;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> m_shown;
    QVBoxLayout* m_column;
    QWidget* m_card = nullptr;
    QAbstractButton* m_toggle = nullptr;
    QAbstractButton* m_showAll = nullptr;
    std::optional<MainQueue::TimerID> m_minutes;
    std::vector<Connection> m_connections;
};

} // namespace tovrin
