#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <memory>
#include <vector>

#include "OrvelCore/Recordings/RecordingsHome/HistoryItem.hpp"

class QMenu;

namespace tovrin {

class RecordingsModel;
class Workspace;

// One recording of a list: its icon, title and second line, the add-to-team button while the
// pointer is over an own unshared row, and the time of day. A click opens the recording; the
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
    // The menu a right click opens.
    std::unique_ptr<QMenu> contextMenu();
    // The texts of the second line, as drawn.
    QString secondLineText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void open();
    void placeIcon();

    RecordingsModel& m_model;
    HistoryItem m_item;
    QWidget* m_icon = nullptr;
    bool m_hovering = false;
};

// The recordings under one header per local day, newest day first.
class HistoryList final : public QWidget {
public:
    static constexpr int outset = 8;
    // `firstHeaderSpace`: the space above the first day's header (a heading above the list
    // takes some of it).
    HistoryList(RecordingsModel& model, const std::vector<HistoryItem>& items, Workspace* workspace,
                QWidget* parent = nullptr, int firstHeaderSpace = 28);

    const std::vector<HistoryRow*>& rows() const { return m_rows; }
    QStringList dayHeaders() const;

private:
    std::vector<HistoryRow*> m_rows;
    std::vector<QWidget*> m_headers;
};

} // namespace tovrin
