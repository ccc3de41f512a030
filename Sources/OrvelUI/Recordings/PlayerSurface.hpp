#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>

class QAbstractButton;

#include <array>
#include <cstdint>
#include <optional>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Recordings/PlayerControls.hpp"

namespace tovrin {

class MediaPlayerController;

// The video of a recording in a black, rounded, outlined box of the video's proportions.
// Before playback it shows the poster frame with a play pill (a click anywhere on it plays);
// without media to play the pill stays, dimmed, and nothing reacts. Once the player exists,
// the player's pictures with inline controls along the bottom: play or pause, the position, a
// scrubber that seeks exactly, mute with the volume, and full screen, where the same controls
// show and Escape comes back. It never goes back to the poster for the same controller.
// Each part of the bar (and the pill before it) is a control of its own for the keyboard and
// assistive technologies, drawn by the surface; wherever the focus is in the player, the keys
// of a desktop player answer: Space plays and pauses, Left and Right seek five seconds, Home
// and End go to the start and the end, Up and Down change the volume, M mutes, F goes to or
// leaves full screen and Escape leaves it.
class PlayerSurface final : public QWidget {
public:
    // `duration`: the media's length in seconds, for the scrubber (0 while unknown).
    PlayerSurface(MediaPlayerController& player, double aspect, double duration, QWidget* parent = nullptr);
    // The full-screen window goes with it: it shows the same controller.
    ~PlayerSurface() override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    bool hovering() const { return m_hovering; }
    // Where the pill and the inline controls are, in the surface's coordinates.
    QRectF pillRect() const;
    QRectF controlRect(PlayerControls::Part part) const;
    QRectF playPauseRect() const { return controlRect(PlayerControls::Part::playPause); }
    QRectF fullScreenRect() const { return controlRect(PlayerControls::Part::fullScreen); }
    // The surface that shows the player over the whole screen, while it does.
    PlayerSurface* fullScreenSurface() const { return m_fullScreen; }
    bool isShowingFullScreen() const { return m_fullScreen != nullptr; }
    void toggleFullScreen();
    // What the surface plays (the recording's title), which names its full-screen window.
    void setTitle(const QString& title) { m_title = title; }

    // The controls of the bar, in the order Tab reaches them; only the play button shows
    // before playback starts, and the volume slider only where the bar has room for it.
    QAbstractButton* playButton() const { return m_playButton; }
    QWidget* scrubber() const { return m_scrubber; }
    QAbstractButton* muteButton() const { return m_muteButton; }
    QWidget* volumeSlider() const { return m_volumeSlider; }
    QAbstractButton* fullScreenButton() const { return m_fullScreenButton; }
    // Which of them has the focus (in Tab order, from 0), or -1; and giving it back to the
    // same one of a surface made again.
    int focusedControl() const;
    void focusControl(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Drag { none, track, volume };

    void refresh();
    void buildControls();
    void placeControls();
    bool answerKey(int key);
    void seekTo(double seconds);
    void setLevel(double level);
    void setHovering(bool hovering);
    void drag(double x);
    QRectF box() const;
    QRectF barRect() const;
    PlayerControls::Bar bar() const;
    // The scrubber's range: the media's own length once known, else the one given.
    double duration() const;
    void paintPoster(QPainter& painter, const QRectF& bounds);
    void paintControls(QPainter& painter);
    void paintFocus(QPainter& painter);
    std::array<QWidget*, 5> controls() const;

    MediaPlayerController& m_player;
    double m_aspect;
    double m_duration;
    bool m_hovering = false;
    bool m_controlsOnly = false; // the full-screen window: the pictures and controls, no box
    Drag m_drag = Drag::none;
    QImage m_poster;
    QImage m_frame;
    std::uint64_t m_frameShown = 0;
    PlayerSurface* m_fullScreen = nullptr;
    QString m_title;
    QAbstractButton* m_playButton = nullptr;
    QWidget* m_scrubber = nullptr;
    QAbstractButton* m_muteButton = nullptr;
    QWidget* m_volumeSlider = nullptr;
    QAbstractButton* m_fullScreenButton = nullptr;
    double m_shownTime = 0;
    double m_shownLevel = 1;
    // The bar's parts for the width, length and font they were laid out for: every control's
    // place and every drawing asks for them, on each tick of playback.
    struct LaidOutBar {
        double width;
        double longest;
        double duration;
        QFont font;
        PlayerControls::Bar parts;
    };
    mutable std::optional<LaidOutBar> m_bar;
    Connection m_playerChanged;
};

} // namespace tovrin
