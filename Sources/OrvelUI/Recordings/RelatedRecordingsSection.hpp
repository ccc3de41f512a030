#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Recordings/RelatedRecordings.hpp"
#include "OrvelCore/Recordings/RelatedRecordingsSearch.hpp"
#include "OrvelCore/Team/TeamSync.hpp"

class QLabel;
class QVBoxLayout;

namespace tovrin {

// One related recording: its picture, title, who · what · length and date; clicking opens it.
class RelatedRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 52;

    RelatedRow(RelatedRecordings::Match match, std::function<void()> open, Date now, QWidget* parent);
    const RelatedRecordings::Match& match() const { return m_match; }
    QString detail() const { return m_detail; }
    QString dateText() const { return m_date; }
    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    RelatedRecordings::Match m_match;
    std::function<void()> m_open;
    QString m_title;
    QString m_detail;
    QString m_date;
    bool m_hovering = false;
    bool m_plainIcon = true;
};

// Up to five recordings related to the open one under a title such as "More with Ana"; empty
// (no title either) when nothing relates. Searches again whenever the own recordings, the
// team's list or the open recording change.
class RelatedRecordingsSection final : public QWidget {
    Q_OBJECT
public:
    RelatedRecordingsSection(RecordingsModel& model, TeamSync& team, OpenRecording opened, MainQueue& mainQueue,
                             QWidget* parent = nullptr);
    ~RelatedRecordingsSection() override;

    // The clock of the row dates' "today"; the system's unless a test sets it.
    std::function<Date()> now = [] { return std::chrono::system_clock::now(); };

    void refresh() { m_search.refreshIfNeeded(); }
    const std::vector<RelatedRow*>& rows() const { return m_rows; }
    QString title() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    RecordingsModel& m_model;
    RelatedRecordingsSearch::Search m_search;
    QVBoxLayout* m_layout;
    QLabel* m_title;
    std::vector<RelatedRow*> m_rows;
    Connection m_searched;
};

} // namespace tovrin
