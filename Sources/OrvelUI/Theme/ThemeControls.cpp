#include "OrvelUI/Theme/ThemeControls.hpp"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

ThemeText::ThemeText(const QString& text, FontStyle font, DynamicColor color, QWidget* parent, Qt::TextFormat format)
    : QLabel(text, parent)
    , m_color(color) {
    setFont(themeFont(font));
    setTextFormat(format);
    recolour();
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { recolour(); });
}

void ThemeText::recolour() {
    // Inside a button a label draws in the button's text colour, elsewhere in the window's.
    QPalette palette = this->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, themeColor(m_color));
    setPalette(palette);
}

using namespace std::chrono_literals;

ThemedButton::ThemedButton(QWidget* parent)
    : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void ThemedButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ThemedButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ThemedButton::setWaiting(bool waiting) {
    if (m_waiting == waiting) return;
    m_waiting = waiting;
    if (waiting) setDown(false);
    update();
}

void ThemedButton::keyPressEvent(QKeyEvent* event) {
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool presses = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                         event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
    if (plain && presses && m_waiting) return;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool ThemedButton::hitButton(const QPoint& position) const {
    return !m_waiting && QAbstractButton::hitButton(position);
}

double ThemedButton::enabledOpacity(double disabled) const { return isEnabled() && !m_waiting ? 1.0 : disabled; }

PrimaryButton::PrimaryButton(const QString& text, QWidget* parent)
    : ThemedButton(parent) {
    setText(text);
    setFont(themeFont(Theme::label));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PrimaryButton::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 24, 28};
}

void PrimaryButton::paintLabel(QPainter& painter, const QRectF& rect, const QColor& color) {
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(rect, Qt::AlignCenter, text());
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(enabledOpacity());
    const QRectF bounds = rect();
    QColor fill = themeColor(Theme::ink);
    if (isDown()) fill.setAlphaF(0.8f);
    painter.fillPath(capsulePath(bounds), fill);
    paintLabel(painter, bounds.adjusted(12, 0, -12, 0), themeColor(Theme::page));
}

QuietButton::QuietButton(const QString& text, Border border, DynamicColor tint, QWidget* parent)
    : ThemedButton(parent)
    , m_border(border)
    , m_tint(tint) {
    setText(text);
    setFont(themeFont(Theme::body));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QuietButton::sizeHint() const {
    const int padding = m_border == Border::bordered ? 10 : 6;
    return {fontMetrics().horizontalAdvance(text()) + 2 * padding, 28};
}

void QuietButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(enabledOpacity());
    const QRectF bounds = rect();
    if (hovering() || isDown()) painter.fillPath(capsulePath(bounds), themeColor(Theme::hoverFill));
    if (m_border == Border::bordered) strokeInside(painter, bounds, 1, themeColor(Theme::border), Outline::capsule);
    painter.setPen(themeColor(m_tint));
    painter.setFont(font());
    painter.drawText(bounds, Qt::AlignCenter, text());
}

ThemeCheckBox::ThemeCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent) {
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

QSize ThemeCheckBox::sizeHint() const {
    const double width = inset + boxSide + textGap + fontMetrics().horizontalAdvance(text()) + inset;
    const int height = std::max(static_cast<int>(boxSide) + 2 * inset, fontMetrics().height() + 2 * inset);
    return {static_cast<int>(std::ceil(width)), height};
}

void ThemeCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
    const QRectF box(inset, (height() - boxSide) / 2, boxSide, boxSide);
    painter.setPen(QPen(themeColor(Theme::strongBorder), 1));
    painter.setBrush(themeColor(Theme::surface));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    if (isChecked()) drawSymbol(painter, "checkmark", box.adjusted(2.5, 2.5, -2.5, -2.5), themeColor(Theme::ink), 1.6);
    painter.setFont(font());
    painter.setPen(themeColor(Theme::ink));
    painter.drawText(QRectF(box.right() + textGap, 0, width() - box.right() - textGap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

TovrinSwitch::TovrinSwitch(const QString& accessibleLabel, QWidget* parent)
    : ThemedButton(parent)
    , m_slide(ThemeEnvironment::current().mainQueue(), ThemeEnvironment::current().clock()) {
    setCheckable(true);
    setText(accessibleLabel);
    setAccessibleName(accessibleLabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { follow(on); });
}

void TovrinSwitch::follow(bool on) {
    const double target = on ? 1 : 0;
    if (ThemeEnvironment::current().reduceMotion() || !isVisible()) {
        m_slide.stop();
        m_knob = target;
        update();
        return;
    }
    const double from = m_knob;
    m_slide.start(150ms, Easing::easeOut, Animation::Repeat::once, [this, from, target](double value) {
        m_knob = from + (target - from) * value;
        update();
    });
}

bool TovrinSwitch::hitButton(const QPoint& position) const { return capsulePath(rect()).contains(position); }

void TovrinSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(enabledOpacity());
    const QRectF track(0, 0, 32, 18);
    const bool on = isChecked();
    painter.fillPath(capsulePath(track), themeColor(on ? Theme::switchOn : Theme::hoverFill));
    if (!on) strokeInside(painter, track, 1.5, themeColor(Theme::strongBorder), Outline::capsule);
    const QRectF knob(2 + m_knob * 14, 2, 14, 14);
    // The knob's shadow: black at 0.25, blurred by about a point, half a point down.
    for (int ring = 0; ring < 2; ++ring) {
        const double grow = ring == 0 ? 1.0 : 0.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, ring == 0 ? 24 : 40));
        painter.drawEllipse(knob.translated(0, 0.5).adjusted(-grow, -grow, grow, grow));
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

Hairline::Hairline(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::hairline));
}

ScrollFooterFade::ScrollFooterFade(DynamicColor background, QAbstractScrollArea* area)
    : QWidget(area)
    , m_background(background)
    , m_area(area)
    , m_viewport(area->viewport()) {
    // Clicks and the wheel pass through to the content. A scroll area's accessible children are
    // its viewport and bars only, so a screen reader never meets this child of the area.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The area lays its viewport out only after its own resize event has been filtered, so the
    // fade follows the viewport's moves and resizes rather than the area's.
    m_viewport->installEventFilter(this);
    area->installEventFilter(this);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    place();
}

// The area's teardown still sends it events (its children going) once it is a plain widget
// again: only the pointers are compared here, and nothing of the area is called.
bool ScrollFooterFade::eventFilter(QObject* watched, QEvent* event) {
    const bool viewportChanged =
        m_viewport && watched == m_viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Move);
    if (viewportChanged || (watched == m_area && event->type() == QEvent::Show)) place();
    return QWidget::eventFilter(watched, event);
}

void ScrollFooterFade::place() {
    if (!m_viewport) return;
    const QRect viewport = m_viewport->geometry();
    setGeometry(viewport.left(), viewport.bottom() + 1 - 32, viewport.width(), 32);
    raise();
}

void ScrollFooterFade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    QColor clear = themeColor(m_background);
    clear.setAlpha(0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.85, themeColor(m_background));
    gradient.setColorAt(1, themeColor(m_background));
    painter.fillRect(rect(), gradient);
}

void clickWhenToggled(QAbstractButton& button, std::function<bool()> selected) {
    QObject::connect(&button, &QAbstractButton::toggled, &button, [&button, selected = std::move(selected)](bool checked) {
        const bool shown = selected();
        if (checked == shown) return; // the owner showing its selection
        {
            const QSignalBlocker quiet(button);
            button.setChecked(shown);
        }
        Q_EMIT button.clicked(shown);
    });
}

void applyOverlayScroller(QAbstractScrollArea* area, bool showsIndicators) {
    if (!area) return;
    const Qt::ScrollBarPolicy policy = showsIndicators ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    area->setVerticalScrollBarPolicy(policy);
    area->setHorizontalScrollBarPolicy(policy);
}

void BorderedCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(themeColor(Theme::border), 1));
    painter.setBrush(themeColor(Theme::surface));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace tovrin
