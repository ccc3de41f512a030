#include "OrvelUI/MenuBar/IndicatorMessageRowView.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "OrvelUI/MenuBar/PillBlocks.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemeSymbols.hpp"

namespace tovrin {

namespace {

constexpr double rowHeight = 44;
constexpr double leadingInset = 16;
constexpr double trailingInset = 7;
constexpr double spacing = 10;
constexpr double buttonHeight = 28;
constexpr double buttonInset = 11;
constexpr double spinnerSize = 16;

QFont textFont() { return themeFont(13, FontStyle::Weight::medium); }
QFont buttonFont() { return themeFont(12, FontStyle::Weight::medium); }

double buttonWidth(const std::string& title) {
    return QFontMetricsF(buttonFont()).horizontalAdvance(qtText(title)) + 2 * buttonInset;
}

void drawSparkles(QPainter& painter, const QRectF& box, const QColor& color) {
    // A large four-pointed star with a small one above its right.
    const auto star = [](QPointF centre, double radius) {
        QPainterPath path;
        const double waist = radius * 0.28;
        path.moveTo(centre.x(), centre.y() - radius);
        path.quadTo(centre.x() + waist, centre.y() - waist, centre.x() + radius, centre.y());
        path.quadTo(centre.x() + waist, centre.y() + waist, centre.x(), centre.y() + radius);
        path.quadTo(centre.x() - waist, centre.y() + waist, centre.x() - radius, centre.y());
        path.quadTo(centre.x() - waist, centre.y() - waist, centre.x(), centre.y() - radius);
        return path;
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double s = box.width();
    painter.drawPath(star({box.left() + s * 0.42, box.top() + s * 0.58}, s * 0.42));
    painter.drawPath(star({box.left() + s * 0.82, box.top() + s * 0.2}, s * 0.2));
}

// A row button as assistive technologies see it: its title and its press. The row paints
// it and takes the pointer's clicks.
class RowButton final : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent)
        : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

IndicatorMessageRowView::IndicatorMessageRowView(PillPalette palette, QWidget* parent)
    : QWidget(parent)
    , m_palette(palette) {
    setAttribute(Qt::WA_TranslucentBackground);
    resize(520, 72);
}

void IndicatorMessageRowView::setRow(std::optional<IndicatorMessageRow> row) {
    m_row = std::move(row);
    relayout();
    update();
}

void IndicatorMessageRowView::setPalette(PillPalette palette) {
    m_palette = palette;
    update();
}

void IndicatorMessageRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void IndicatorMessageRowView::relayout() {
    m_layout = {};
    setToolTip({});
    setAccessibleName(m_row ? qtText(m_row->text) : QString());
    if (!m_row) {
        placeButtons();
        return;
    }
    const auto& row = *m_row;
    const double leadingWidth = row.symbolSize > 0 ? row.symbolSize + 2 : spinnerSize;
    double buttonsWidth = 0;
    for (const auto& button : row.buttons) buttonsWidth += spacing + buttonWidth(button.title);
    const QFontMetricsF metrics(textFont());
    const QString full = qtText(row.text);
    // Everything but the text is fixed; the text gets what is left of the panel's width.
    const double fixed = leadingInset + leadingWidth + spacing + row.textTrailingInset + buttonsWidth + trailingInset;
    double room = std::min(static_cast<double>(width()), messageRowMaxWidth) - fixed;
    if (row.textMaxWidth) room = std::min(room, *row.textMaxWidth);
    const double ideal = metrics.horizontalAdvance(full);
    const QString shown = ideal <= room ? full : metrics.elidedText(full, Qt::ElideRight, room);
    if (shown != full) setToolTip(full);
    const double textWidth = row.textMaxWidth && ideal > room ? room : std::min(ideal, room);
    const double rowWidth = fixed + textWidth;

    Laid laid;
    laid.capsule = QRectF((width() - rowWidth) / 2, (height() - rowHeight) / 2, rowWidth, rowHeight);
    double x = laid.capsule.left() + leadingInset;
    const double midY = laid.capsule.center().y();
    laid.leading = QRectF(x, midY - leadingWidth / 2, leadingWidth, leadingWidth);
    x += leadingWidth + spacing;
    laid.textRect = QRectF(x, laid.capsule.top(), textWidth, rowHeight);
    laid.text = shown;
    x += textWidth + row.textTrailingInset;
    for (const auto& button : row.buttons) {
        x += spacing;
        const double w = buttonWidth(button.title);
        laid.buttons.emplace_back(x, midY - buttonHeight / 2, w, buttonHeight);
        x += w;
    }
    m_layout = laid;
    placeButtons();
}

void IndicatorMessageRowView::placeButtons() {
    const std::size_t count = m_row ? std::min(m_row->buttons.size(), m_layout.buttons.size()) : 0;
    while (m_buttons.size() > count) {
        // A press of the button may be what changed the row.
        m_buttons.back()->hide();
        m_buttons.back()->deleteLater();
        m_buttons.pop_back();
    }
    while (m_buttons.size() < count) {
        auto* button = new RowButton(this);
        const std::size_t index = m_buttons.size();
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            if (m_row && index < m_row->buttons.size() && onAction) onAction(m_row->buttons[index].action);
        });
        m_buttons.push_back(button);
    }
    for (std::size_t i = 0; i < count; ++i) {
        m_buttons[i]->setText(qtText(m_row->buttons[i].title));
        m_buttons[i]->setAccessibleName(qtText(m_row->buttons[i].title));
        m_buttons[i]->setGeometry(m_layout.buttons[i].toAlignedRect());
        m_buttons[i]->show();
    }
}

void IndicatorMessageRowView::paintEvent(QPaintEvent*) {
    if (!m_row) return;
    const auto& row = *m_row;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The shadow, then the surface and its hairline outline.
    const QRectF capsule = m_layout.capsule;
    for (int i = 3; i >= 1; --i) {
        QColor shade = pillColor(m_palette.shadow());
        shade.setAlphaF(shade.alphaF() * 0.3f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawPath(capsulePath(capsule.adjusted(-i, -i + 3, i, i + 3)));
    }
    painter.setBrush(pillColor(m_palette.surface()));
    painter.drawPath(capsulePath(capsule));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(pillColor(m_palette.border()), 1));
    painter.drawPath(capsulePath(capsule.adjusted(0.5, 0.5, -0.5, -0.5)));

    using Leading = IndicatorMessageRow::Leading;
    using Tint = IndicatorMessageRow::Tint;
    const QColor tint = row.tint == Tint::success   ? pillColor(m_palette.success())
                        : row.tint == Tint::caution ? pillColor(m_palette.caution())
                        : row.tint == Tint::accent  ? pillColor(m_palette.accent())
                                                    : pillColor(m_palette.secondaryText());
    switch (row.leading) {
    case Leading::spinner: paintPillSpinner(painter, m_layout.leading, pillColor(m_palette.secondaryText())); break;
    case Leading::checkmark: drawSymbol(painter, "checkmark.circle.fill", m_layout.leading, tint); break;
    case Leading::triangle: drawSymbol(painter, "exclamationmark.triangle.fill", m_layout.leading, tint); break;
    case Leading::sparkles: drawSparkles(painter, m_layout.leading, tint); break;
    case Leading::window: drawSymbol(painter, "macwindow", m_layout.leading, tint); break;
    }

    painter.setFont(textFont());
    painter.setPen(pillColor(m_palette.primaryText()));
    const int textAlignment =
        static_cast<int>(row.textMaxWidth ? Qt::AlignHCenter : Qt::AlignLeft) | static_cast<int>(Qt::AlignVCenter);
    painter.drawText(m_layout.textRect, textAlignment, m_layout.text);

    painter.setFont(buttonFont());
    for (std::size_t i = 0; i < row.buttons.size() && i < m_layout.buttons.size(); ++i) {
        const QRectF box = m_layout.buttons[i];
        painter.setPen(Qt::NoPen);
        painter.setBrush(pillColor(m_palette.controlFill()));
        painter.drawPath(capsulePath(box));
        painter.setPen(pillColor(m_palette.primaryText()));
        painter.drawText(box, Qt::AlignCenter, qtText(row.buttons[i].title));
    }
}

void IndicatorMessageRowView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_row || event->button() != Qt::LeftButton) return;
    for (std::size_t i = 0; i < m_layout.buttons.size() && i < m_row->buttons.size(); ++i)
        if (m_layout.buttons[i].contains(event->position()) && onAction) onAction(m_row->buttons[i].action);
}

} // namespace tovrin
