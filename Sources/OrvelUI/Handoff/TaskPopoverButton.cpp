#include "OrvelUI/Handoff/TaskPopoverButton.hpp"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

namespace {

// A magnifying glass with a plus in its lens, drawn in `box`.
void drawMagnifierWithPlus(QPainter& painter, const QRectF& box, const QColor& color, double weight) {
    QPen pen(color, weight);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double unit = std::min(box.width(), box.height());
    const QPointF origin(box.center().x() - unit / 2, box.center().y() - unit / 2);
    const auto at = [&](double x, double y) { return origin + QPointF(x * unit, y * unit); };
    const QPointF lens = at(0.42, 0.42);
    const double radius = 0.34 * unit;
    painter.drawEllipse(lens, radius, radius);
    painter.drawLine(at(0.67, 0.67), at(0.94, 0.94));
    const double arm = 0.15 * unit;
    painter.drawLine(lens - QPointF(arm, 0), lens + QPointF(arm, 0));
    painter.drawLine(lens - QPointF(0, arm), lens + QPointF(0, arm));
}

} // namespace

// The popover of one opening. It tells the button when it closes, and a press on the
// button that closes it is not handed on to the button, which would open it again at once.
class TaskPopoverButton::Popover final : public AnchoredPopover {
public:
    Popover(TaskPopoverButton& button, QWidget* content, Qt::Edge arrowEdge)
        : AnchoredPopover(&button, content, arrowEdge)
        , m_button(button) {
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint onButton = m_button.mapFromGlobal(event->globalPosition().toPoint());
        if (!rect().contains(event->position().toPoint()) && m_button.rect().contains(onButton))
            setAttribute(Qt::WA_NoMouseReplay);
        AnchoredPopover::mousePressEvent(event);
    }

    // The owner hears of it once the popover's own event is over, so that an owner who
    // rebuilds its rows on the flag does not delete the popover under itself.
    void closeEvent(QCloseEvent* event) override {
        AnchoredPopover::closeEvent(event);
        m_button.m_popover = nullptr;
        m_button.update();
        QMetaObject::invokeMethod(&m_button, [button = &m_button] { button->popoverClosed(); }, Qt::QueuedConnection);
    }

private:
    TaskPopoverButton& m_button;
};

TaskPopoverButton::TaskPopoverButton(Presented isPresented, std::function<QWidget*()> content, QWidget* parent)
    : ThemedButton(parent)
    , m_presented(std::move(isPresented))
    , m_content(std::move(content)) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(localizedText("Evidence, what was said, and Send"));
    setAccessibleName(localizedText("Show the task’s evidence"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        setPresented(!presented());
        sync();
    });
    sync();
}

void TaskPopoverButton::sync() {
    if (presented() && !m_popover) {
        QWidget* content = m_content ? m_content() : nullptr;
        if (!content) {
            setPresented(false);
        } else {
            const Qt::Edge trailing = layoutDirection() == Qt::RightToLeft ? Qt::LeftEdge : Qt::RightEdge;
            m_popover = new Popover(*this, content, trailing);
            m_popover->present();
        }
    } else if (!presented() && m_popover) {
        m_popover->close();
    }
    update();
}

void TaskPopoverButton::setPresented(bool presented) {
    if (m_presented.set) m_presented.set(presented);
}

void TaskPopoverButton::popoverClosed() {
    // Opened again in the meantime: the flag stands.
    if (m_popover) return;
    if (presented()) setPresented(false);
    update();
}

void TaskPopoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, side, side);
    QPainterPath disc;
    disc.addEllipse(circle);
    painter.fillPath(disc, themeColor(presented() ? Theme::selectedFill : Theme::surface));
    strokeInside(painter, circle, 1, themeColor(Theme::hairline), Outline::circle);
    drawMagnifierWithPlus(painter, QRectF(side / 2.0 - 6, side / 2.0 - 6, 12, 12), themeColor(Theme::secondaryInk), 1.4);
}

bool TaskPopoverButton::hitButton(const QPoint& position) const {
    const QPointF centre(side / 2.0, side / 2.0);
    const QPointF offset = QPointF(position) - centre;
    return offset.x() * offset.x() + offset.y() * offset.y() <= (side / 2.0) * (side / 2.0);
}

} // namespace tovrin
