#include "OrvelUI/Theme/AudioPlayerCard.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Theme/AudioPlayerCardModel.hpp"
#include "OrvelCore/Theme/ComponentTexts.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelUI/Theme/AccessibleSlider.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

namespace Model = AudioPlayerCardModel;

class PlayButton : public ThemedButton {
public:
    PlayButton(PlayerController& player, QWidget* parent)
        : ThemedButton(parent)
        , m_player(player) {
        setFixedSize(28, 28);
    }

protected:
    bool hitButton(const QPoint& position) const override {
        const QPointF offset = QPointF(position) - QPointF(14, 14);
        return offset.x() * offset.x() + offset.y() * offset.y() <= 14 * 14;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = themeColor(Theme::ink);
        if (hovering()) fill.setAlphaF(0.85f);
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, 28, 28));
        painter.fillPath(circle, fill);
        drawSymbol(painter, m_player.playing() ? "pause.fill" : "play.fill", QRectF(8.5, 8.5, 11, 11),
                   themeColor(Theme::page));
    }

private:
    PlayerController& m_player;
};

class ElapsedTime : public QWidget {
public:
    ElapsedTime(PlayerController& player, QWidget* parent)
        : QWidget(parent)
        , m_player(player) {
        setFont(themeFont(Theme::timestamp));
        // Equal cells for the digits: the widest clock text this card shows.
        setFixedSize(fontMetrics().horizontalAdvance("00:00:00"), 28);
        setAccessibleName({});
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(themeColor(Theme::ink));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, qtText(clockText(m_player.time())));
    }

private:
    PlayerController& m_player;
};

class CaptionText : public QWidget {
public:
    CaptionText(QString text, QWidget* parent)
        : QWidget(parent)
        , m_text(std::move(text)) {
        setFont(themeFont(Theme::caption));
        setFixedSize(fontMetrics().horizontalAdvance(m_text) + 1, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(themeColor(Theme::secondaryInk));
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

WaveformScrubber::WaveformScrubber(std::function<void(double)> scrub, std::function<void(double)> seek, QWidget* parent)
    : QWidget(parent)
    , m_scrub(std::move(scrub))
    , m_seek(std::move(seek)) {
    setMouseTracking(true);
    setFixedHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A screen reader meets one slider whose value is the position in seconds, from 0 to the
    // length in steps of five seconds, and whose value text is the clock.
    installSliderAccessibility();
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(qtText(localizedFromStringTable("Waveform")));
}

void WaveformScrubber::setLevels(std::optional<std::vector<float>> levels) {
    m_levels = std::move(levels);
    update();
}

void WaveformScrubber::setDuration(double seconds) {
    m_duration = seconds;
    update();
}

void WaveformScrubber::setTime(double seconds) {
    const bool moved = seconds != m_time;
    m_time = seconds;
    setAccessibleDescription(qtText(clockText(seconds)));
    if (moved) announceSliderValue(this, seconds);
    update();
}

void WaveformScrubber::adjustTo(double seconds) {
    if (m_scrub) m_scrub(Model::settable(seconds, m_duration));
}

double WaveformScrubber::sliderStep() const { return Model::adjustmentStep; }

QString WaveformScrubber::sliderValueText() const { return qtText(clockText(m_time)); }

double WaveformScrubber::timeAt(double x) const { return Model::timeAt(x, width(), m_duration); }

void WaveformScrubber::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const int count = Model::barCount(w);
    const auto levels = Model::barLevels(m_levels, count, m_duration);
    const double playhead = Model::playheadX(w, m_time, m_duration);
    const QColor played = themeColor(Theme::ink);
    const QColor ahead = themeColor(Theme::tertiaryInk);
    for (int bar = 0; bar < count; ++bar) {
        const double height = std::max(h * levels[static_cast<std::size_t>(bar)], 2.0);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(4.0 * bar, (h - height) * 0.5, 2, height), 1, 1);
        painter.fillPath(shape, Model::barPlayed(bar, playhead) ? played : ahead);
    }
    if (m_pointer) painter.fillRect(QRectF(*m_pointer - 0.5, 0, 1, h), themeColor(Theme::secondaryInk));
}

void WaveformScrubber::mouseMoveEvent(QMouseEvent* event) {
    m_pointer = event->position().x();
    if (m_dragging && m_scrub) m_scrub(timeAt(event->position().x()));
    update();
}

void WaveformScrubber::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_dragging = true;
    if (m_scrub) m_scrub(timeAt(event->position().x()));
}

void WaveformScrubber::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) return;
    m_dragging = false;
    if (m_seek) m_seek(timeAt(event->position().x()));
}

void WaveformScrubber::leaveEvent(QEvent*) {
    m_pointer.reset();
    update();
}

void WaveformScrubber::keyPressEvent(QKeyEvent* event) {
    // The keyboard and assistive technologies adjust in steps of five seconds.
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) {
        adjustTo(Model::incremented(m_time, m_duration));
    } else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) {
        adjustTo(Model::decremented(m_time));
    } else {
        QWidget::keyPressEvent(event);
    }
}

AudioPlayerCard::AudioPlayerCard(PlayerController& player, std::optional<AudioPeaks> waveform, double duration,
                                 QWidget* marks, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_duration(duration) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 4);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    m_playButton = new PlayButton(player, this);
    m_elapsed = new ElapsedTime(player, this);
    header->addWidget(m_playButton);
    header->addWidget(m_elapsed);
    header->addStretch(1);
    header->addSpacing(8);
    header->addWidget(new CaptionText(qtText(localizedFromStringTable("Audio only")), this));
    column->addLayout(header);
    column->addSpacing(12);
    m_scrubber = new WaveformScrubber([this](double seconds) { Model::scrub(m_player, seconds); },
                                      [this](double seconds) { Model::seek(m_player, seconds); }, this);
    m_scrubber->setDuration(duration);
    column->addWidget(m_scrubber);
    if (marks) {
        column->addSpacing(2);
        marks->setParent(this);
        column->addWidget(marks);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_playButton, &QAbstractButton::clicked, this, [this] { Model::togglePlayback(m_player); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { refresh(); });
    m_playerChanged = player.changed.connect([this] { refresh(); });
    setWaveform(std::move(waveform));
    refresh();
}

void AudioPlayerCard::setWaveform(std::optional<AudioPeaks> waveform) {
    m_scrubber->setLevels(waveform ? std::optional(waveform->fractions()) : std::nullopt);
}

void AudioPlayerCard::refresh() {
    const bool playing = m_player.playing();
    m_playButton->setToolTip(qtText(Model::playButtonHelp(playing)));
    m_playButton->setAccessibleName(qtText(playButtonLabel(playing, m_player.time())));
    m_scrubber->setTime(m_player.time());
    m_elapsed->update();
    m_playButton->update();
    update();
}

void AudioPlayerCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath card;
    card.addRoundedRect(bounds, 12, 12);
    painter.fillPath(card, themeColor(Theme::surface));
    QPainterPath edge;
    edge.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    painter.strokePath(edge, QPen(themeColor(Theme::hairline), 1));
}

} // namespace tovrin
