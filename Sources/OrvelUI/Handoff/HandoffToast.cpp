#include "OrvelUI/Handoff/HandoffToast.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

constexpr double inset = 14;
constexpr double gap = 8;
constexpr double leastHeight = 34;
constexpr double spinnerSize = 12;
constexpr double widestText = 360;
// Room around the capsule for its shadow: 12 of blur, 4 of drop.
constexpr double shadowMargin = 16;

QFont textFont() {
    return themeFont(13, FontStyle::Weight::regular);
}

QFont buttonFont() {
    return themeFont(13, FontStyle::Weight::semibold);
}

// At most two lines of `text` at `width`, the second cut with an ellipsis.
QStringList lines(const QString& text, double width) {
    QTextLayout layout(text, textFont());
    layout.beginLayout();
    QStringList result;
    while (result.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        result << text.mid(line.textStart(), line.textLength()).trimmed();
        if (result.size() == 2 && line.textStart() + line.textLength() < text.size()) {
            result.back() = QFontMetricsF(textFont()).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    return result;
}

// Room between a popover's toast and the popover's top.
constexpr int popoverTop = 4;

// The toasts alive, of every controller: those of one controller decide together which shows.
std::vector<HandoffToast*>& liveToasts() {
    static std::vector<HandoffToast*> toasts;
    return toasts;
}

} // namespace

HandoffToast::HandoffToast(HandoffController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_change(ThemeEnvironment::current().mainQueue(), ThemeEnvironment::current().clock()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    liveToasts().push_back(this);
    m_changed = m_controller.changed.connect([this] { refresh(true); });
    QObject::connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    refresh(false);
}

HandoffToast::~HandoffToast() {
    auto& toasts = liveToasts();
    toasts.erase(std::remove(toasts.begin(), toasts.end(), this), toasts.end());
    if (m_popover) restackOthers();
}

HandoffToast* HandoffToast::inPopover(HandoffController& controller, QWidget& popover) {
    auto* toast = new HandoffToast(controller, &popover);
    toast->m_popover = &popover;
    popover.installEventFilter(toast);
    for (const HandoffToast* other : liveToasts())
        if (other != toast && &other->m_controller == &controller && other->openURL) toast->openURL = other->openURL;
    toast->placeInPopover();
    toast->showUnlessHeldBack();
    toast->restackOthers();
    return toast;
}

bool HandoffToast::insideShownPopover() const { return m_popover && m_popover->isVisible(); }

bool HandoffToast::heldBack() const {
    if (m_popover) return false;
    return std::any_of(liveToasts().begin(), liveToasts().end(), [this](const HandoffToast* other) {
        return other != this && &other->m_controller == &m_controller && other->insideShownPopover();
    });
}

void HandoffToast::showUnlessHeldBack() {
    const bool held = heldBack();
    const bool released = m_heldBack && !held;
    m_heldBack = held;
    const bool shows = m_shown.has_value() && !held;
    setVisible(shows);
    if (!shows) return;
    if (m_popover) {
        placeInPopover();
        raise();
    } else if (released && shownAgain) {
        shownAgain();
    }
}

void HandoffToast::restackOthers() {
    // A copy: an owner told that its toast shows again may make or end toasts.
    const std::vector<HandoffToast*> toasts = liveToasts();
    for (HandoffToast* other : toasts)
        if (other != this && &other->m_controller == &m_controller) other->showUnlessHeldBack();
}

void HandoffToast::placeInPopover() {
    if (!m_popover) return;
    const QSize wanted = sizeHint();
    const int width = std::min(wanted.width(), m_popover->width());
    setGeometry((m_popover->width() - width) / 2, popoverTop, width, wanted.height());
}

bool HandoffToast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_popover) {
        // The popover shown, hidden or laid out anew: the toast keeps its place, and the
        // window's toast shows or gives way.
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) placeInPopover();
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            placeInPopover();
            showUnlessHeldBack();
            restackOthers();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HandoffToast::refresh(bool animated) {
    const auto& status = m_controller.status();
    if (status) m_shown = status;
    setAccessibleName(status ? qtText(status->text) : QString());
    updateGeometry();
    adjustSize();
    placeInPopover();
    update();
    if (!m_shown) {
        hide();
        return;
    }
    const double to = status ? 1 : 0;
    // Already there, or on its way: a new text of a shown status only changes the words.
    if (m_change.running() ? m_target == to : m_presence == to) {
        showUnlessHeldBack();
        return;
    }
    m_target = to;
    if (!animated || ThemeEnvironment::current().reduceMotion()) {
        m_change.stop();
        setPresence(to);
        return;
    }
    const double from = m_presence;
    setPresence(from);
    m_change.start(change, Easing::easeOut, Animation::Repeat::once,
                   [this, from, to](double value) { setPresence(from + (to - from) * value); });
}

void HandoffToast::setPresence(double presence) {
    m_presence = presence;
    if (m_presence <= 0 && !m_controller.status()) {
        m_shown.reset();
        hide();
        return;
    }
    showUnlessHeldBack();
    update();
}

bool HandoffToast::showsReconnect() const {
    return m_shown && m_shown->settings && m_controller.openIntegrations;
}

HandoffToast::Layout HandoffToast::layout() const {
    Layout parts;
    const auto& status = m_shown;
    if (!status) return parts;
    const QFontMetricsF text(textFont());
    const QFontMetricsF button(buttonFont());
    const QString shown = qtText(status->text);
    const double textWidth = std::min(widestText, std::ceil(text.horizontalAdvance(shown)) + 1);
    const int lineCount = static_cast<int>(lines(shown, textWidth).size());
    const double height = std::max(leastHeight, std::ceil(lineCount * text.lineSpacing()) + 16);

    double x = shadowMargin + inset;
    const double top = shadowMargin;
    if (status->working) {
        parts.spinner = QRectF(x, top + (height - spinnerSize) / 2, spinnerSize, spinnerSize);
        x += spinnerSize + gap;
    }
    parts.text = QRectF(x, top, textWidth, height);
    x += textWidth;
    if (status->url) {
        const double width = std::ceil(button.horizontalAdvance(localizedText("Open")));
        parts.open = QRectF(x + gap, top, width, height);
        x += gap + width;
    }
    if (showsReconnect()) {
        const double width = std::ceil(button.horizontalAdvance(localizedText("Reconnect")));
        parts.reconnect = QRectF(x + gap, top, width, height);
        x += gap + width;
    }
    parts.capsule = QRectF(shadowMargin, top, x + inset - shadowMargin, height);
    return parts;
}

QSize HandoffToast::sizeHint() const {
    const Layout parts = layout();
    if (parts.capsule.isEmpty()) return {0, 0};
    return {static_cast<int>(std::ceil(parts.capsule.right() + shadowMargin)),
            static_cast<int>(std::ceil(parts.capsule.bottom() + shadowMargin))};
}

void HandoffToast::paintEvent(QPaintEvent*) {
    const auto& status = m_shown;
    if (!status) return;
    const Layout parts = layout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Coming in, it rises into place from the bottom edge of its room.
    painter.setOpacity(m_presence);
    painter.translate(0, (1 - m_presence) * shadowMargin);

    // A soft shadow below the capsule: rings of fading black, dropped 4 points.
    for (int ring = 12; ring >= 1; --ring) {
        const QRectF shade = parts.capsule.translated(0, 4).adjusted(-ring, -ring, ring, ring);
        painter.fillPath(capsulePath(shade), QColor(0, 0, 0, (13 - ring) / 3 + 1));
    }
    painter.fillPath(capsulePath(parts.capsule), themeColor(Theme::surface));
    strokeInside(painter, parts.capsule, 1, themeColor(Theme::hairline), Outline::capsule);

    const QColor ink = themeColor(Theme::ink);
    if (status->working) {
        painter.setPen(QPen(themeColor(Theme::secondaryInk), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(parts.spinner.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
    }
    painter.setFont(textFont());
    painter.setPen(ink);
    const QStringList shown = lines(qtText(status->text), parts.text.width() + 1);
    painter.drawText(parts.text, Qt::AlignLeft | Qt::AlignVCenter, shown.join('\n'));
    painter.setFont(buttonFont());
    if (!parts.open.isEmpty()) painter.drawText(parts.open, Qt::AlignCenter, localizedText("Open"));
    if (!parts.reconnect.isEmpty()) painter.drawText(parts.reconnect, Qt::AlignCenter, localizedText("Reconnect"));
}

void HandoffToast::mouseReleaseEvent(QMouseEvent* event) {
    const auto& status = m_controller.status();
    if (!status || event->button() != Qt::LeftButton) return;
    const Layout parts = layout();
    const QPointF point = event->position();
    if (!parts.open.isEmpty() && parts.open.contains(point) && status->url) {
        // Only a web page is offered: any other address of a created task was not kept.
        if (openURL) openURL(*status->url);
    } else if (!parts.reconnect.isEmpty() && parts.reconnect.contains(point) && m_controller.openIntegrations) {
        m_controller.openIntegrations();
    }
}

} // namespace tovrin
