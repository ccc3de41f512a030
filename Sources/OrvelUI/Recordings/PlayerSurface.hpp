#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

class MediaPlayerController;

// The video of a recording in a black, rounded, outlined box of the video's proportions.
// Before playback it shows the poster frame with a play pill (a click anywhere on it plays);
// once the player exists, the player's pictures with inline controls (play or pause, the
// position, full screen). It never goes back to the poster for the same controller.
class PlayerSurface final : public QWidget {
public:
    PlayerSurface(MediaPlayerController& player, double aspect, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    bool hovering() const { return m_hovering; }
    // The rectangles of the pill and of the inline controls' buttons, for tests and clicks.
    QRectF pillRect() const;
    QRectF playPauseRect() const;
    QRectF fullScreenRect() const;
    bool isShowingFullScreen() const { return m_fullScreen != nullptr; }
    void toggleFullScreen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void setHovering(bool hovering);
    QRectF box() const;

    MediaPlayerController& m_player;
    double m_aspect;
    bool m_hovering = false;
    bool m_controlsOnly = false; // the full-screen window: the pictures and controls, no box
    QImage m_poster;
    QImage m_frame;
    std::uint64_t m_frameShown = 0;
    PlayerSurface* m_fullScreen = nullptr;
    Connection m_playerChanged;
};

} // namespace tovrin
