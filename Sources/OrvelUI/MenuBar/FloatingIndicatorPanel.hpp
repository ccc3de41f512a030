#pragma once

#include <QWidget>

#include <filesystem>
#include <optional>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/MenuBar/IndicatorPanel.hpp"

namespace tovrin {

class IndicatorView;
class RecordingIndicator;

// The indicator's floating window: a frameless, translucent tool window above the others,
// shown without taking the focus. It hosts the view of its indicator's model. A `recording`
// panel moves with drags over its background; click-through switches the window's input
// transparency without making the window anew.
class FloatingIndicatorPanel final : public QWidget, public IndicatorPanel {
public:
    FloatingIndicatorPanel(RecordingIndicator& indicator, bool movable);
    ~FloatingIndicatorPanel() override;

    IndicatorRect frame() const override;
    void setOrigin(IndicatorPoint origin) override;
    double alpha() const override { return windowOpacity(); }
    void setAlpha(double alpha) override { setWindowOpacity(alpha); }
    bool isVisible() const override { return QWidget::isVisible(); }
    void orderFront() override;
    void orderOut() override { hide(); }
    void setIgnoresMouse(bool ignores) override;
    bool ignoresMouse() const { return m_ignoresMouse; }

    IndicatorView& view() const { return *m_view; }
    // Pictures of the visible pill, light then dark, 0.4 s apart, into the caches folder as
    // "recording-indicator-light.png" and "recording-indicator-dark.png".
    void writeSnapshots();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    RecordingIndicator& m_indicator;
    bool m_movable;
    bool m_ignoresMouse = false;
    std::optional<QPointF> m_dragOffset;
    void reshape();
    void writeSnapshot(const std::filesystem::path& file) const;

    IndicatorView* m_view;
    // Whether the desktop composites, known once the panel is first shown on X11.
    std::optional<bool> m_composited;
    Connection m_modelConnection;
};

// The screens of the desktop as Qt sees them, and the pointer.
class QtScreenLayout final : public ScreenLayout {
public:
    std::vector<Screen> screens() const override;
    IndicatorPoint pointer() const override;
};

} // namespace tovrin
