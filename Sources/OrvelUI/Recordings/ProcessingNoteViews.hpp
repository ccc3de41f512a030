#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Recordings/ProcessingNotes.hpp"
#include "OrvelCore/Theme/Animation.hpp"
#include "OrvelCore/Theme/Theme.hpp"

class QLabel;

namespace tovrin {

class ThemeText;

// A text refreshed once a second from the theme's clock while it is on screen.
class TickingText : public QWidget {
public:
    TickingText(std::function<std::optional<std::string>()> text, FontStyle font, QWidget* parent);
    ~TickingText() override;

    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::function<std::optional<std::string>()> m_text;
    ThemeText* m_label;
    std::optional<MainQueue::TimerID> m_timer;
};

// The tail of the live text: its last lines at the bottom of a 54-point strip that fades out
// towards the bottom edge. A new text fades in over 0.35 s unless motion is reduced.
class LiveTickerView final : public QWidget {
public:
    explicit LiveTickerView(QString text, QWidget* parent = nullptr);

    void setText(QString text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintText(QPainter& painter, const QString& text, double opacity);

    QString m_text;
    QString m_former;
    double m_progress = 1;
    Animation m_change;
};

// The processing steps, each with its mark, and the running time of the current one.
class LiveStepsView final : public QWidget {
public:
    LiveStepsView(RecordingLive::Step current, std::optional<Date> since, bool compact, bool provisional,
                  std::optional<std::string> ticker, QWidget* parent = nullptr);
};

// "Quick transcript · a more accurate one is on its way", with the time the model still needs.
class ImprovingNoteView final : public QWidget {
public:
    explicit ImprovingNoteView(std::optional<RecordingLive::Preparation> preparing, QWidget* parent = nullptr);
};

// The note in place of a transcript or notes: queued, running, failed with a redo button, or
// nothing to show.
class StageNoteView final : public QWidget {
public:
    StageNoteView(const StageNoteContent& content, std::function<void()> redo, QWidget* parent = nullptr,
                  std::function<void()> openSettings = nullptr);
};

} // namespace tovrin
