#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Recordings/RecordingsWindow.hpp"
#include "OrvelUI/Recordings/HomeViews.hpp"

class QLabel;
class QAbstractButton;
class QVBoxLayout;

namespace tovrin {

class RecordingsRoot;
class RelatedRecordingsSection;
class Workspace;

// The window drawn into a PNG picture; none when it cannot be encoded.
std::optional<std::string> windowSnapshotPNG(QWidget& window);

// The page an opened recording shows until the detail view is wired in: its title, date and
// related recordings, and moving it to the Trash.
class RecordingPlaceholderPage final : public QWidget {
public:
    RecordingPlaceholderPage(RecordingsModel& model, TeamSync& team, OpenRecording opened, MainQueue& mainQueue,
                             QWidget* parent);
    RelatedRecordingsSection* related() const { return m_related; }
    QAbstractButton* trashButton() const { return m_trash; }

private:
    RelatedRecordingsSection* m_related;
    QAbstractButton* m_trash;
};

// The recordings window: the root view of its content, its frame kept in the user defaults.
class RecordingsWindowView final : public QWidget {
    Q_OBJECT
public:
    // `screens`: the pages other views provide; the detail page falls back to the placeholder.
    RecordingsWindowView(RecordingsWindow& owner, MainQueue& mainQueue, QWidget* parent = nullptr,
                         Workspace* workspace = nullptr);
    RecordingsWindowView(RecordingsWindow& owner, MainQueue& mainQueue, RecordingsScreens screens,
                         Workspace* workspace, QWidget* parent = nullptr);
    ~RecordingsWindowView() override;

    RecordingsRoot& root() const { return *m_root; }
    // Asks the user to confirm a move to the Trash; the root's alert unless a test answers.
    std::function<bool(const std::string& title, const std::string& message)> confirm;

    // For tests: the rows' titles of the list shown, and clicking one.
    std::vector<QString> rowTitles() const;
    void clickRow(std::size_t index);
    // Asks to move the opened own recording to the Trash.
    void clickTrash();
    RelatedRecordingsSection* related() const;

    // The frame kept under "TovrinRecordings" in the user defaults; none when none was kept.
    std::optional<QRect> savedFrame() const;
    // Sets the window's own area to `wanted`, or as near as the screen's work area allows with
    // the window manager's frame around it (the frame as last seen; none before the first show).
    void placeWithin(const QRect& wanted);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void saveFrame();
    // What the window manager's frame adds round the window; none before it framed it.
    QMargins frameMargins() const;
    // Once the frame is known, brings the whole of it inside the work area, one time.
    void fitOnceFramed();
    bool m_framedOnce = false;

    RecordingsWindow& m_owner;
    RecordingsRoot* m_root;
};

// The recordings window as the toolkit shows it.
class QtRecordingsWindow final : public RecordingsWindowSurface {
public:
    QtRecordingsWindow(RecordingsWindow& owner, MainQueue& mainQueue);
    QtRecordingsWindow(RecordingsWindow& owner, MainQueue& mainQueue, RecordingsScreens screens, Workspace* workspace);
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
