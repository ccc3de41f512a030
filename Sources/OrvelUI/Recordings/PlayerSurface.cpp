#include "OrvelUI/Recordings/PlayerSurface.hpp"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <functional>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Recordings/PlayerController.hpp"
#include "OrvelCore/Theme/AudioPlayerCardModel.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/AccessibleSlider.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {
namespace {

constexpr double cornerRadius = 12;
constexpr double pillInset = 10;
constexpr double pillPadding = 2;
constexpr double circleSide = 28;
constexpr double pillSpacing = 8;
constexpr double timeTrailing = 6;

QImage imageOf(const MediaReader::Picture& picture) {
    QImage image(picture.pixels.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGBA8888);
    return image.copy();
}

QFont pillFont() { return themeFont(12, FontStyle::Weight::medium, FontStyle::Design::monospaced); }

QColor white(double opacity) { return QColor(255, 255, 255, static_cast<int>(std::lround(255 * opacity))); }

// A line of the bar that fills in up to `filled` (0 to 1), with a knob there.
void drawSlider(QPainter& painter, const QRectF& span, double filled, double knob) {
    const double y = span.center().y();
    QPainterPath line;
    line.addRoundedRect(QRectF(span.left(), y - 1.5, span.width(), 3), 1.5, 1.5);
    painter.fillPath(line, white(0.35));
    QPainterPath done;
    done.addRoundedRect(QRectF(span.left(), y - 1.5, span.width() * filled, 3), 1.5, 1.5);
    painter.fillPath(done, Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(span.left() + span.width() * filled, y), knob / 2, knob / 2);
}

// `image` scaled to fit inside `box`, keeping its proportions, at the bottom-leading corner.
QRectF fittedBottomLeading(const QSizeF& image, const QRectF& box) {
    if (image.isEmpty()) return {};
    const QSizeF fitted = image.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.left(), box.bottom() - fitted.height(), fitted.width(), fitted.height()};
}

QRectF fittedCentred(const QSizeF& image, const QRectF& box) {
    if (image.isEmpty()) return {};
    const QSizeF fitted = image.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
            fitted.height()};
}

// A part of the bar as the keyboard and assistive technologies reach it. The surface draws
// it and takes its clicks; the part keeps the focus, its name and what pressing it does.
class ControlButton final : public QAbstractButton {
public:
    explicit ControlButton(QWidget* surface)
        : QAbstractButton(surface) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
    void keyPressEvent(QKeyEvent* event) override {
        // Space presses the focused button; the player's other keys go to the surface.
        if (event->key() == Qt::Key_Space) QAbstractButton::keyPressEvent(event);
        else event->ignore();
    }
    void focusInEvent(QFocusEvent* event) override {
        parentWidget()->update();
        QAbstractButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        parentWidget()->update();
        QAbstractButton::focusOutEvent(event);
    }
};

// The scrubber or the volume as a screen reader's slider; its keys go to the surface.
class ControlSlider final : public QWidget, public SliderControl {
public:
    struct Reading {
        std::function<double()> value;
        std::function<double()> maximum;
        double step = 0;
        std::function<QString()> text;
        std::function<void(double)> set;
    };

    ControlSlider(Reading reading, QWidget* surface)
        : QWidget(surface)
        , m_reading(std::move(reading)) {
        installSliderAccessibility();
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::TabFocus);
    }

    double sliderValue() const override { return m_reading.value(); }
    double sliderMaximum() const override { return m_reading.maximum(); }
    double sliderStep() const override { return m_reading.step; }
    QString sliderValueText() const override { return m_reading.text(); }
    void setSliderValue(double value) override { m_reading.set(value); }

protected:
    void focusInEvent(QFocusEvent* event) override {
        parentWidget()->update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        parentWidget()->update();
        QWidget::focusOutEvent(event);
    }

private:
    Reading m_reading;
};

} // namespace

PlayerSurface::PlayerSurface(MediaPlayerController& player, double aspect, double duration, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_aspect(aspect > 0 ? aspect : 1.6)
    , m_duration(std::max(0.0, duration)) {
    setMouseTracking(true);
    // Tab goes to the controls; a click gives the surface the focus, so its keys answer. A
    // screen reader then hears the group of the player's controls, named by its state.
    setFocusPolicy(Qt::ClickFocus);
    describeForAccessibility(*this, [](QWidget* widget) -> QAccessibleInterface* {
        return new ItemAccessible(widget, {.role = QAccessible::Grouping});
    });
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    buildControls();
    m_playerChanged = m_player.changed.connect([this] { refresh(); });
    refresh();
}

PlayerSurface::~PlayerSurface() { delete m_fullScreen; }

double PlayerSurface::duration() const { return m_player.length().value_or(m_duration); }

void PlayerSurface::buildControls() {
    m_playButton = new ControlButton(this);
    connect(m_playButton, &QAbstractButton::clicked, this, [this] {
        if (m_player.hasPlayer()) AudioPlayerCardModel::togglePlayback(m_player);
        else m_player.play(std::nullopt);
    });
    m_scrubber = new ControlSlider({.value = [this] { return m_player.time(); },
                                    .maximum = [this] { return duration(); },
                                    .step = PlayerControls::seekStep,
                                    .text = [this] { return qtText(PlayerControls::timeText(m_player.time(), duration())); },
                                    .set = [this](double seconds) { seekTo(seconds); }},
                                   this);
    m_scrubber->setAccessibleName(qtText(localized("Position")));
    m_muteButton = new ControlButton(this);
    connect(m_muteButton, &QAbstractButton::clicked, this, [this] { m_player.setMuted(!m_player.muted()); });
    m_volumeSlider = new ControlSlider({.value = [this] { return m_player.muted() ? 0.0 : m_player.volume(); },
                                        .maximum = [] { return 1.0; },
                                        .step = PlayerControls::volumeStep,
                                        .text = [this] {
                                            return qtText(PlayerControls::levelText(m_player.muted() ? 0.0 : m_player.volume()));
                                        },
                                        .set = [this](double level) { setLevel(level); }},
                                       this);
    m_volumeSlider->setAccessibleName(qtText(localized("Volume")));
    m_fullScreenButton = new ControlButton(this);
    connect(m_fullScreenButton, &QAbstractButton::clicked, this, [this] { toggleFullScreen(); });
}

void PlayerSurface::placeControls() {
    using PlayerControls::Part;
    const bool playing = m_player.hasPlayer();
    m_playButton->setGeometry((playing ? playPauseRect() : pillRect()).toAlignedRect());
    const std::pair<QWidget*, Part> parts[] = {
        {m_scrubber, Part::track}, {m_muteButton, Part::mute}, {m_volumeSlider, Part::volume}, {m_fullScreenButton, Part::fullScreen}};
    for (const auto& [control, part] : parts) {
        const QRectF at = controlRect(part);
        control->setGeometry(at.toAlignedRect());
        control->setVisible(playing && at.width() > 0);
    }
}

void PlayerSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

void PlayerSurface::seekTo(double seconds) {
    AudioPlayerCardModel::scrub(m_player, AudioPlayerCardModel::settable(seconds, duration()));
}

void PlayerSurface::setLevel(double level) {
    if (m_player.muted()) m_player.setMuted(false);
    m_player.setVolume(std::clamp(level, 0.0, 1.0));
}

int PlayerSurface::heightForWidth(int width) const { return static_cast<int>(std::lround(width / m_aspect)); }

QSize PlayerSurface::sizeHint() const { return {480, heightForWidth(480)}; }

QRectF PlayerSurface::box() const {
    if (m_controlsOnly) return rect();
    // Fit the proportions into what the layout gave, as wide as it allows, from the top.
    const double width = std::min<double>(this->width(), height() * m_aspect);
    return {0, 0, width, width / m_aspect};
}

QRectF PlayerSurface::barRect() const {
    const QRectF bounds = box();
    return {bounds.left(), bounds.bottom() - PlayerControls::barHeight, bounds.width(), PlayerControls::barHeight};
}

PlayerControls::Bar PlayerSurface::bar() const {
    // The time text keeps the width of its widest form, so the scrubber does not move.
    const double longest = std::max(duration(), m_player.time());
    const double width = barRect().width();
    const QFont font = pillFont();
    if (!m_bar || m_bar->width != width || m_bar->longest != longest || m_bar->duration != duration() ||
        m_bar->font != font) {
        const QString widest = qtText(PlayerControls::timeText(longest, duration()));
        m_bar = LaidOutBar{width, longest, duration(), font,
                           PlayerControls::layout(width, QFontMetricsF(font).horizontalAdvance(widest) + 1)};
    }
    return m_bar->parts;
}

QRectF PlayerSurface::pillRect() const {
    const QRectF bounds = box();
    const double textWidth = QFontMetricsF(pillFont()).horizontalAdvance(qtText(clockText(m_player.time())));
    const double width = pillPadding + circleSide + pillSpacing + textWidth + timeTrailing + pillPadding;
    const double height = circleSide + 2 * pillPadding;
    return {bounds.left() + pillInset, bounds.bottom() - pillInset - height, width, height};
}

QRectF PlayerSurface::controlRect(PlayerControls::Part part) const {
    using PlayerControls::Part;
    const PlayerControls::Bar parts = bar();
    PlayerControls::Span span;
    switch (part) {
    case Part::none: return {};
    case Part::playPause: span = parts.playPause; break;
    case Part::track: span = parts.track; break;
    case Part::mute: span = parts.mute; break;
    case Part::volume: span = parts.volume; break;
    case Part::fullScreen: span = parts.fullScreen; break;
    }
    const QRectF strip = barRect();
    const double top = strip.top() + (strip.height() - PlayerControls::buttonSide) / 2;
    return {strip.left() + span.left, top, span.width, PlayerControls::buttonSide};
}

void PlayerSurface::refresh() {
    if (!m_player.hasPlayer()) {
        m_poster = m_player.poster() ? imageOf(*m_player.poster()) : QImage();
    } else if (m_player.frame() && m_player.frameCount() != m_frameShown) {
        m_frame = imageOf(*m_player.frame());
        m_frameShown = m_player.frameCount();
    }
    // Without media there is nothing to play: the pill stays, dimmed, and nothing reacts.
    setEnabled(m_player.hasPlayer() || m_player.hasMedia());
    const std::string time = clockText(m_player.time());
    // The full-screen window keeps the name of what it plays.
    if (m_player.hasPlayer()) {
        if (!m_controlsOnly) setAccessibleName(qtText(localized(m_player.playing() ? "Pause" : "Play") + ", " + time));
        setToolTip({});
        m_playButton->setAccessibleName(qtText(localized(m_player.playing() ? "Pause" : "Play")));
    } else {
        const QString play = qtText(localized("Play") + ", " + time);
        if (!m_controlsOnly) setAccessibleName(play);
        setToolTip(isEnabled() ? qtText(localizedFromStringTable("Play")) : QString());
        m_playButton->setAccessibleName(play);
    }
    const bool silent = m_player.muted() || m_player.volume() == 0;
    m_muteButton->setAccessibleName(qtText(localized(m_player.muted() ? "Unmute" : "Mute")));
    m_fullScreenButton->setAccessibleName(qtText(localized(m_controlsOnly ? "Exit Full Screen" : "Enter Full Screen")));
    const double position = m_player.time();
    if (position != m_shownTime) announceSliderValue(m_scrubber, position);
    m_shownTime = position;
    const double level = silent ? 0.0 : m_player.volume();
    if (level != m_shownLevel) announceSliderValue(m_volumeSlider, level);
    m_shownLevel = level;
    placeControls();
    update();
}

void PlayerSurface::setHovering(bool hovering) {
    if (hovering == m_hovering) return;
    m_hovering = hovering;
    update();
}

void PlayerSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = box();
    QPainterPath shape;
    if (m_controlsOnly)
        shape.addRect(bounds);
    else
        shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(bounds, Qt::black);
    if (m_player.hasPlayer()) {
        if (!m_frame.isNull()) painter.drawImage(fittedCentred(m_frame.size(), bounds), m_frame);
        paintControls(painter);
    } else {
        paintPoster(painter, bounds);
    }
    paintFocus(painter);
    painter.restore();

    if (!m_controlsOnly) {
        QPainterPath edge;
        edge.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
        painter.strokePath(edge, QPen(themeColor(Theme::hairline), 1));
    }
}

std::array<QWidget*, 5> PlayerSurface::controls() const {
    return {m_playButton, m_scrubber, m_muteButton, m_volumeSlider, m_fullScreenButton};
}

int PlayerSurface::focusedControl() const {
    const auto all = controls();
    const auto found = std::find_if(all.begin(), all.end(), [](QWidget* control) { return control->hasFocus(); });
    return found == all.end() ? -1 : static_cast<int>(found - all.begin());
}

void PlayerSurface::focusControl(int index) {
    const auto all = controls();
    if (index < 0 || index >= static_cast<int>(all.size())) return;
    QWidget* control = all[static_cast<std::size_t>(index)];
    (control->isVisibleTo(this) ? control : m_playButton)->setFocus(Qt::OtherFocusReason);
}

// The ring around the part that has the keyboard's focus.
void PlayerSurface::paintFocus(QPainter& painter) {
    for (QWidget* control : controls()) {
        if (!control->hasFocus() || !control->isVisible()) continue;
        const QRectF ring = QRectF(control->geometry()).adjusted(1, 1, -1, -1);
        const double radius = std::min(ring.height(), ring.width()) / 2;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRoundedRect(ring, radius, radius);
    }
}

void PlayerSurface::paintPoster(QPainter& painter, const QRectF& bounds) {
    if (!m_poster.isNull()) painter.drawImage(fittedBottomLeading(m_poster.size(), bounds), m_poster);
    const bool playable = isEnabled();
    const QRectF pill = pillRect();
    QPainterPath capsule;
    capsule.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.fillPath(capsule, QColor(0, 0, 0, static_cast<int>(std::lround(255 * (m_hovering ? 0.78 : 0.68)))));
    const QRectF circle(pill.left() + pillPadding, pill.top() + pillPadding, circleSide, circleSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(playable ? white(m_hovering ? 1.0 : 0.94) : white(0.3));
    painter.drawEllipse(circle);
    drawSymbol(painter, "play.fill", circle.adjusted(9, 8.5, -8, -8.5), Qt::black);
    painter.setFont(pillFont());
    painter.setPen(playable ? Qt::white : white(0.45));
    const QRectF text(circle.right() + pillSpacing, pill.top(), pill.right() - pillPadding - timeTrailing - circle.right() - pillSpacing, pill.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, qtText(clockText(m_player.time())));
}

void PlayerSurface::paintControls(QPainter& painter) {
    using PlayerControls::Part;
    const QRectF strip = barRect();
    QLinearGradient shade(strip.topLeft(), strip.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 150));
    painter.fillRect(strip, shade);

    drawSymbol(painter, m_player.playing() ? "pause.fill" : "play.fill", playPauseRect().adjusted(8, 7, -8, -7), Qt::white);
    const PlayerControls::Bar parts = bar();
    painter.setFont(pillFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(strip.left() + parts.time.left, strip.top(), parts.time.width, strip.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, qtText(PlayerControls::timeText(m_player.time(), duration())));
    if (parts.track.width > 0)
        drawSlider(painter, controlRect(Part::track), PlayerControls::progress(m_player.time(), duration()), 10);
    drawSymbol(painter, m_player.muted() || m_player.volume() == 0 ? "speaker.slash.fill" : "speaker.wave.2.fill",
               controlRect(Part::mute).adjusted(6, 6, -6, -6), Qt::white);
    if (parts.volume.width > 0)
        drawSlider(painter, controlRect(Part::volume), m_player.muted() ? 0.0 : m_player.volume(), 8);

    // Four corner marks: out to full screen, or back in from it.
    const QRectF toggle = fullScreenRect().adjusted(7, 7, -7, -7);
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const double arm = 4.5;
    const bool out = !m_controlsOnly;
    for (const QPointF corner : {toggle.topLeft(), toggle.topRight(), toggle.bottomLeft(), toggle.bottomRight()}) {
        const double dx = (corner.x() < toggle.center().x() ? 1 : -1) * arm;
        const double dy = (corner.y() < toggle.center().y() ? 1 : -1) * arm;
        const QPointF at = out ? corner : corner + QPointF(dx, dy);
        const double sx = out ? dx : -dx;
        const double sy = out ? dy : -dy;
        QPainterPath mark;
        mark.moveTo(at + QPointF(sx, 0));
        mark.lineTo(at);
        mark.lineTo(at + QPointF(0, sy));
        painter.drawPath(mark);
    }
}

void PlayerSurface::mousePressEvent(QMouseEvent* event) {
    using PlayerControls::Part;
    if (event->button() != Qt::LeftButton || !box().contains(event->position())) return QWidget::mousePressEvent(event);
    if (!m_player.hasPlayer()) {
        m_player.play(std::nullopt);
        return;
    }
    if (!barRect().contains(event->position())) return;
    const double x = event->position().x() - barRect().left();
    switch (PlayerControls::partAt(bar(), x)) {
    case Part::none: break;
    case Part::playPause: AudioPlayerCardModel::togglePlayback(m_player); break;
    case Part::track:
        m_drag = Drag::track;
        drag(event->position().x());
        break;
    case Part::mute: m_player.setMuted(!m_player.muted()); break;
    case Part::volume:
        m_drag = Drag::volume;
        drag(event->position().x());
        break;
    case Part::fullScreen: toggleFullScreen(); break;
    }
}

void PlayerSurface::drag(double x) {
    const double along = x - barRect().left();
    if (m_drag == Drag::track) {
        // Playing or not as before: the player seeks exactly to the time under the pointer.
        AudioPlayerCardModel::scrub(m_player, PlayerControls::timeAt(along, bar().track, duration()));
    } else if (m_drag == Drag::volume) {
        if (m_player.muted()) m_player.setMuted(false);
        m_player.setVolume(PlayerControls::levelAt(along, bar().volume));
    }
}

void PlayerSurface::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag != Drag::none) drag(event->position().x());
    setHovering(!m_player.hasPlayer() && box().contains(event->position()));
    QWidget::mouseMoveEvent(event);
}

void PlayerSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_drag = Drag::none;
    QWidget::mouseReleaseEvent(event);
}

void PlayerSurface::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void PlayerSurface::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) || !answerKey(event->key()))
        QWidget::keyPressEvent(event);
}

bool PlayerSurface::answerKey(int key) {
    if (key == Qt::Key_Escape) {
        if (!m_controlsOnly) return false;
        close();
        return true;
    }
    if (!isEnabled()) return false;
    switch (key) {
    case Qt::Key_Space: AudioPlayerCardModel::togglePlayback(m_player); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_player.hasPlayer()) return false;
        m_player.play(std::nullopt);
        return true;
    case Qt::Key_Left: seekTo(m_player.time() - PlayerControls::seekStep); return true;
    case Qt::Key_Right: seekTo(m_player.time() + PlayerControls::seekStep); return true;
    case Qt::Key_Home: seekTo(0); return true;
    case Qt::Key_End: seekTo(duration()); return true;
    case Qt::Key_Up: setLevel(PlayerControls::steppedLevel(m_player.muted() ? 0.0 : m_player.volume(), 1)); return true;
    case Qt::Key_Down: setLevel(PlayerControls::steppedLevel(m_player.muted() ? 0.0 : m_player.volume(), -1)); return true;
    case Qt::Key_M: m_player.setMuted(!m_player.muted()); return true;
    case Qt::Key_F: toggleFullScreen(); return true;
    default: return false;
    }
}

void PlayerSurface::toggleFullScreen() {
    if (m_controlsOnly) {
        close();
        return;
    }
    if (m_fullScreen) {
        m_fullScreen->close();
        return;
    }
    // A window of its own over the whole screen, showing the same player with the same
    // controls; it goes with Escape or its own toggle, and this surface goes on showing the
    // player meanwhile.
    m_fullScreen = new PlayerSurface(m_player, m_aspect, m_duration);
    m_fullScreen->m_controlsOnly = true;
    // A window of its own, as a screen reader meets it, not a group of controls.
    describeForAccessibility(*m_fullScreen, [](QWidget* widget) -> QAccessibleInterface* {
        return new ItemAccessible(widget, {.role = QAccessible::Window});
    });
    m_fullScreen->setAttribute(Qt::WA_DeleteOnClose);
    m_fullScreen->refresh();
    connect(m_fullScreen, &QObject::destroyed, this, [this] { m_fullScreen = nullptr; });
    // Sized to the screen itself too: without a window manager nothing else would.
    if (QScreen* shown = screen()) m_fullScreen->setGeometry(shown->geometry());
    // Named by what it plays, for the window list and a screen reader.
    m_fullScreen->setWindowTitle(m_title);
    m_fullScreen->setAccessibleName(m_title);
    const int control = focusedControl();
    m_fullScreen->showFullScreen();
    m_fullScreen->activateWindow();
    // The keyboard goes to the same control there (Enter Full Screen's is Exit Full Screen); by
    // the mouse, to the surface, whose keys answer.
    if (control >= 0) m_fullScreen->focusControl(control);
    else m_fullScreen->setFocus(Qt::OtherFocusReason);
}

} // namespace tovrin
