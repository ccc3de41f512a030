#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Recordings/RecordingsWindow.hpp"

class QLabel;
class QAbstractButton;
class QVBoxLayout;

namespace tovrin {

class RelatedRecordingsSection;

// The window drawn into a PNG picture; none when it cannot be encoded.
std::optional<std::string> windowSnapshotPNG(QWidget& window);

// The recordings window's content until the home views land: the own recordings as rows
// (newest first), the open one's title with its related recordings, and moving it to the
// Trash behind the confirmation.
class RecordingsWindowView final : public QWidget {
    Q_OBJECT
public:
    RecordingsWindowView(RecordingsWindow& owner, MainQueue& mainQueue, QWidget* parent = nullptr);
    ~RecordingsWindowView() override;

    // Asks the user to confirm a move to the Trash; a dialog unless a test answers.
    std::function<bool(const std::string& title, const std::string& message)> confirm;

    // For tests: the rows' titles, and clicking one.
    std::vector<QString> rowTitles() const;
    void clickRow(std::size_t index);
    void clickTrash();
    RelatedRecordingsSection* related() const { return m_related; }

    // The frame kept under "TovrinRecordings" in the user defaults; none when none was kept.
    std::optional<QRect> savedFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void saveFrame();
    void rebuild();
    void showDetail();
    void askToTrash();

    RecordingsWindow& m_owner;
    MainQueue& m_mainQueue;
    QVBoxLayout* m_list;
    QWidget* m_listHost;
    QLabel* m_heading;
    QLabel* m_detailTitle;
    QLabel* m_detailInfo;
    QAbstractButton* m_trash;
    QVBoxLayout* m_detail;
    RelatedRecordingsSection* m_related = nullptr;
    std::optional<OpenRecording> m_shownDetail;
    std::optional<std::string> m_askedRequest;
    std::vector<QWidget*> m_rows;
    Connection m_changed;
};

// The recordings window as the toolkit shows it.
class QtRecordingsWindow final : public RecordingsWindowSurface {
public:
    QtRecordingsWindow(RecordingsWindow& owner, MainQueue& mainQueue);
    ~QtRecordingsWindow() override;

    bool isVisible() const override;
    bool isMinimized() const override;
    void present() override;
    std::optional<std::string> snapshotPNG() override;

    RecordingsWindowView& view() { return *m_view; }

private:
    std::unique_ptr<RecordingsWindowView> m_view;
};

} // namespace tovrin
