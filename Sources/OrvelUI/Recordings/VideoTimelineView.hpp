#pragma once

#include <QWidget>

#include <optional>

#include "OrvelCore/Recordings/VideoTimeline.hpp"

namespace tovrin {

// Draws a video timeline 24 pt high across the width it is given (the bar 5 pt in from either
// side, where the playhead's half reaches) and turns clicks on its track and markers into
// seeks; a marker's tooltip names its task.
class VideoTimelineView final : public QWidget {
public:
    explicit VideoTimelineView(VideoTimeline timeline, QWidget* parent = nullptr);

    VideoTimeline& timeline() { return m_timeline; }
    QSize sizeHint() const override;
    double barWidth() const;
    // The marker whose 24 pt frame holds `x` (in the view's coordinates), the topmost first.
    std::optional<std::size_t> markerAt(double x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    VideoTimeline m_timeline;
};

} // namespace tovrin
