#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "OrvelCore/Recordings/RecordingsHome/HistoryItem.hpp"
#include "OrvelCore/Theme/ListCursor.hpp"

class QMenu;
class QScrollArea;

namespace tovrin {

class AddToTeamButton;
class RecordingsModel;
class Workspace;

// One recording of a list: its icon, title and second line, the add-to-team button while the
// pointer is over an own unshared row (or the keyboard is on the button), and the time of day. A click opens the recording; the
// context menu opens, shares and moves it to the Trash.
class HistoryRow final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int rowHeight = 52;

    HistoryRow(RecordingsModel& model, HistoryItem item, Workspace* workspace, QWidget* parent = nullptr);

    const HistoryItem& item() const { return m_item; }
    bool hovering() const { return m_hovering; }
    // The add-to-team button's place in the row; empty while it is not shown.
    QRect addToTeamRect() const;
    // The add-to-team button, present while the recording can be shared from its row.
    QAbstractButton* addToTeamButton() const;
    // The menu a right click opens.
    std::unique_ptr<QMenu> contextMenu();
    // The texts of the second line, as drawn.
    QString secondLineText() const;
    // The keyboard's row of its list: drawn with the hover fill and, while the list has the
    // focus, the focus ring.
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    // The context menu, opened under the row (the menu key's road).
    void openMenuBelow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void open();
    void placeIcon();
    bool addToTeamShown() const;

    RecordingsModel& m_model;
    HistoryItem m_item;
    QWidget* m_icon = nullptr;
    AddToTeamButton* m_addToTeam = nullptr;
    bool m_hovering = false;
    bool m_current = false;
};

// The recordings under one header per local day, newest day first. The list knows the place
// of every header and row but makes widgets only for those in and near the part of the
// enclosing scroll area that shows it, so a long history costs what a screenful does; the
// others are made as scrolling brings them near and dropped as it takes them away.
// The list is one stop of the keyboard: Up, Down, Home, End and the page keys move its current
// row, Return opens it and the menu key opens its menu; a screen reader hears each row as an
// item of the list.
class HistoryList final : public QWidget {
public:
    static constexpr int outset = 8;
    // `firstHeaderSpace`: the space above the first day's header (a heading above the list
    // takes some of it).
    HistoryList(RecordingsModel& model, const std::vector<HistoryItem>& items, Workspace* workspace,
                QWidget* parent = nullptr, int firstHeaderSpace = 28);

    // Every listed item, in the order shown.
    const std::vector<HistoryItem>& items() const { return m_items; }
    // The rows that have widgets now, in the order shown.
    const std::vector<HistoryRow*>& rows() const { return m_rows; }
    // The header of every day listed, made or not.
    QStringList dayHeaders() const;
    // Scrolls the enclosing scroll area until the item's row shows and returns the row; null
    // for an index past the end.
    HistoryRow* showRow(std::size_t index);
    // The keyboard's row; none in an empty list.
    std::optional<std::size_t> currentIndex() const { return m_cursor.current(); }
    // Makes the row of the item with `id` current, when the list holds it.
    void setCurrentItem(const OpenRecording& id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Entry {
        int top = 0;
        int height = 0;
        // A row's item, or none for a day header.
        std::optional<std::size_t> item;
        // A header's day, whose label is worked out when the header is made: a long history
        // has a header for each of hundreds of days.
        Date day{};
        int headerSpace = 0;
        QWidget* widget = nullptr;
    };
    void watchScrolling();
    // Makes the widgets the visible span wants and drops the rest.
    void fill();
    QWidget* make(const Entry& entry);
    void collectRows();
    void moveTo(std::size_t index);
    HistoryRow* rowWidget(std::size_t index) const;

    RecordingsModel& m_model;
    Workspace* m_workspace;
    std::vector<HistoryItem> m_items;
    std::vector<Entry> m_entries;
    std::vector<HistoryRow*> m_rows;
    QScrollArea* m_area = nullptr;
    std::vector<QWidget*> m_watched;
    ListCursor m_cursor;
};

} // namespace tovrin
