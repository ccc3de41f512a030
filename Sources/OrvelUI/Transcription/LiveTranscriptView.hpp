#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/MenuBar/LiveTranscriptRows.hpp"
#include "OrvelCore/MenuBar/PillTween.hpp"

namespace tovrin {

class LiveMeeting;

// The rows of a meeting's live transcript: its turns by position (two turns may start at
// the same moment), then the typing row while someone is heard, then the end of the list.
class LiveTranscriptRowModel final : public QAbstractListModel {
public:
    enum class Kind { turn, typing };

    void update(const std::vector<LiveTurn>& turns, const std::optional<LiveSpeakers::Who>& pending);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Kind kind(int row) const;
    const LiveTurn& turn(int row) const { return m_turns[static_cast<std::size_t>(row)]; }
    const std::optional<LiveSpeakers::Who>& pending() const { return m_pending; }

    // Rows whose turn changed since the last update: their cached heights go.
    std::function<void(int from)> onRowsChanged;

private:
    std::vector<LiveTurn> m_turns;
    std::optional<LiveSpeakers::Who> m_pending;
};

// Draws the chat-style bubbles and remembers each row's height for the width it was laid
// out at, so a long meeting is measured once.
class LiveTranscriptDelegate final : public QStyledItemDelegate {
public:
    LiveTranscriptDelegate(const LiveTranscriptRowModel& rows, PillPalette palette, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void forget(int fromRow);
    // The typing dots' opacities, 0 to 1.
    std::array<double, 3> dots{0.6, 0.6, 0.6};

private:
    const LiveTranscriptRowModel& m_rows;
    PillPalette m_palette;
    // Row heights by the width they were measured at; 0 where a row was not measured yet.
    mutable std::map<int, std::vector<int>> m_heights;
};

// The content of the live transcript panel: a header, a hairline and the transcript list
// (or a placeholder) that keeps its end in view until the user scrolls away.
class LiveTranscriptView final : public QWidget {
public:
    LiveTranscriptView(std::shared_ptr<LiveMeeting> meeting, std::function<void(bool inside)> hover, QWidget* parent);
    ~LiveTranscriptView() override;

    const std::shared_ptr<LiveMeeting>& meeting() const { return m_meeting; }
    const TranscriptFollow& follow() const { return m_follow; }
    QListView* list() const { return m_list; }
    QWidget* jumpControl() const { return m_jump; }
    bool showsPlaceholder() const { return m_list->isHidden(); }
    // Ends any user scroll and animation at once: for pictures and tests.
    void settle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void scrollToEnd(bool animated);
    void setPhase(TranscriptFollow::Phase phase);
    void geometryChanged();
    void applyFollow(bool scroll);
    void stepDots();

    std::shared_ptr<LiveMeeting> m_meeting;
    std::function<void(bool)> m_hover;
    PillPalette m_palette;
    LiveTranscriptRowModel m_rows;
    LiveTranscriptDelegate* m_delegate;
    QListView* m_list;
    QWidget* m_jump;
    QWidget* m_notesTip; // the tooltip of "Notes up to date"
    QWidget* m_waiting;  // the waiting line a screen reader reads; the view draws it
    TranscriptFollow m_follow;
    PillTween m_scroll;
    bool m_animating = false;
    bool m_shownBefore = false;
    std::optional<std::uint64_t> m_userScrollEnd;
    std::optional<std::uint64_t> m_dotsTimer;
    double m_dotsStart = 0;
    Connection m_meetingConnection;
};

} // namespace tovrin
