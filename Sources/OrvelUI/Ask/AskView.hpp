#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "OrvelCore/Ask/AskPage.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"

class QScrollArea;
class QVBoxLayout;

namespace tovrin {

class AskBarDockView;
class QuietButton;
class MeetingImageStore;
class Workspace;

// One suggested question: a 44-point row, the whole of it clickable, its arrow darkening
// while the pointer is over it.
class SuggestionRow final : public ThemedButton {
    Q_OBJECT
public:
    SuggestionRow(const std::string& text, std::function<void()> action, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An answer that holds list items: its plain lines as cited text, its items as task rows
// under a header for each recording they cite.
class AnswerList final : public QWidget {
    Q_OBJECT
public:
    AnswerList(RecordingsModel& model, const AskModel::Turn& turn, const std::vector<AskAnswer::AnswerLine>& lines,
               std::function<void(const std::string& link)> cite, Workspace* workspace, MeetingImageStore* images,
               QWidget* parent);
};

// One question with its scope, its answer (or the reading line, or the failure and a retry),
// the recordings its answer cites and who wrote it.
class TurnView final : public QWidget {
    Q_OBJECT
public:
    TurnView(RecordingsModel& model, const AskModel::Turn& turn, std::function<void()> retry, Workspace* workspace,
             MeetingImageStore* images, QWidget* parent);
};

// The Ask page of the recordings window: the empty state with its suggested questions, or
// the conversation, scrolled under the ask bar. It follows the recordings model, its Ask
// conversation and the suggestions, and owns nothing of theirs.
class AskView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 720;
    static constexpr int sideInset = 40;
    static constexpr int bottomMargin = 130;

    // `workspace` finds the icons of the applications the sources were recorded in; without
    // one a tile stands for each. `images` has the pictures of the meetings' badges; without
    // it a badge shows its letter.
    AskView(RecordingsModel& model, Workspace* workspace, MeetingImageStore* images, QWidget* parent = nullptr);
    AskView(RecordingsModel& model, Workspace* workspace, QWidget* parent = nullptr);
    explicit AskView(RecordingsModel& model, QWidget* parent = nullptr);
    ~AskView() override;

    // What a citation link of a turn does: opens the cited recording at the cited second.
    static void cite(RecordingsModel& model, const AskModel::Turn& turn, const std::string& link);

    // The ask bar at the foot of the page.
    AskBarDockView* dock() const { return m_dock; }

private:
    void scheduleRebuild();
    void rebuild();
    void fillEmptyState(QVBoxLayout* column);
    void fillTurns(QVBoxLayout* column);
    void askQuestion(const std::string& question);

    RecordingsModel& m_model;
    Workspace* m_workspace = nullptr;
    MeetingImageStore* m_images = nullptr;
    QuietButton* m_clear;
    AskBarDockView* m_dock = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_column = nullptr;
    bool m_rebuildPending = false;
    std::vector<Connection> m_connections;
};

} // namespace tovrin
