#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Theme/AudioPeaks.hpp"
#include "OrvelCore/Theme/PlayerController.hpp"
#include "OrvelUI/Theme/AccessibleSlider.hpp"

namespace tovrin {

// The waveform of the card: thin bars that fill in as playback advances, a hover line, and
// drags or clicks that move through the audio. It knows nothing of the player.
class WaveformScrubber : public QWidget, public SliderControl {
    Q_OBJECT
public:
    WaveformScrubber(std::function<void(double)> scrub, std::function<void(double)> seek, QWidget* parent);
    void setLevels(std::optional<std::vector<float>> levels);
    void setDuration(double seconds);
    void setTime(double seconds);
    double time() const { return m_time; }
    double duration() const { return m_duration; }
    // Moves to `seconds` (kept within the audio) without playing, as a drag does: what a screen
    // reader's adjustments and its setting of the value come to.
    void adjustTo(double seconds);
    std::optional<double> pointer() const { return m_pointer; }
    double sliderValue() const override { return m_time; }
    double sliderMaximum() const override { return m_duration; }
    double sliderStep() const override;
    QString sliderValueText() const override;
    void setSliderValue(double seconds) override { adjustTo(seconds); }
    QSize sizeHint() const override { return {300, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double timeAt(double x) const;

    std::optional<std::vector<float>> m_levels;
    double m_duration = 0;
    double m_time = 0;
    std::function<void(double)> m_scrub;
    std::function<void(double)> m_seek;
    std::optional<double> m_pointer;
    bool m_dragging = false;
};

// The card that plays a voice note or an audio recording: play button, elapsed time,
// "Audio only", the waveform and the caller's view below it.
class AudioPlayerCard : public QWidget {
    Q_OBJECT
public:
    AudioPlayerCard(PlayerController& player, std::optional<AudioPeaks> waveform, double duration, QWidget* marks,
                    QWidget* parent);
    // The peaks arrived (or went): the bars follow, nothing else changes.
    void setWaveform(std::optional<AudioPeaks> waveform);

    QAbstractButton* playButton() const { return m_playButton; }
    WaveformScrubber* scrubber() const { return m_scrubber; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    PlayerController& m_player;
    double m_duration;
    QAbstractButton* m_playButton;
    QWidget* m_elapsed;
    WaveformScrubber* m_scrubber;
    Connection m_playerChanged;
};

} // namespace tovrin
