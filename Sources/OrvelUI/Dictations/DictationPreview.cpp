#include "OrvelUI/Dictations/DictationPreview.hpp"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

// The text's lines at `width`, laid out one under the other from the top.
struct Lines {
    std::vector<QTextLine> lines;
    double height = 0;
};

Lines laidOut(QTextLayout& layout, double width) {
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    Lines result;
    const double leading = std::max(0.0, static_cast<double>(QFontMetricsF(layout.font()).leading()));
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, result.height));
        result.height += line.height() + leading;
        result.lines.push_back(line);
    }
    layout.endLayout();
    return result;
}

} // namespace

DictationPreview::DictationPreview(const QString& text, bool expanded, int lines,
                                   std::function<void(bool)> onTruncated, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_expanded(expanded)
    , m_lines(lines)
    , m_onTruncated(std::move(onTruncated))
    , m_whole(new ThemeText(text, Theme::body, Theme::ink, this, Qt::PlainText)) {
    setFont(themeFont(Theme::body));
    m_whole->setWordWrap(true);
    m_whole->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_whole->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_whole->setVisible(expanded);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void DictationPreview::setExpanded(bool expanded) {
    if (m_expanded == expanded) return;
    m_expanded = expanded;
    m_whole->setVisible(expanded);
    m_whole->setGeometry(rect());
    updateGeometry();
    update();
    // Going back to the clamped form measures again; the expanded form measures nothing.
    if (!expanded) remeasure();
}

DictationPreview::Measure DictationPreview::measure(int width) const {
    for (const auto& [measuredWidth, measured] : m_measured) {
        if (measuredWidth == width) return measured;
    }
    QTextLayout layout(m_text, font());
    const Lines lines = laidOut(layout, width);
    Measure result;
    result.full = std::ceil(lines.height);
    double clamped = 0;
    for (std::size_t index = 0; index < lines.lines.size() && static_cast<int>(index) < m_lines; ++index)
        clamped += lines.lines[index].height() + std::max(0.0, static_cast<double>(QFontMetricsF(font()).leading()));
    result.clamped = std::ceil(clamped);
    m_measured[1] = m_measured[0];
    m_measured[0] = {width, result};
    return result;
}

void DictationPreview::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) m_measured.fill({-1, {}});
    QWidget::changeEvent(event);
}

QSize DictationPreview::sizeHint() const {
    const int width = 480;
    return {width, heightForWidth(width)};
}

int DictationPreview::heightForWidth(int width) const {
    if (m_expanded) return m_whole->heightForWidth(width);
    return static_cast<int>(measure(width).clamped);
}

void DictationPreview::remeasure() {
    const Measure measured = measure(width());
    m_clampedHeight = measured.clamped;
    m_fullHeight = measured.full;
    if (m_onTruncated) m_onTruncated(m_clampedHeight + 1 < m_fullHeight);
}

void DictationPreview::resizeEvent(QResizeEvent*) {
    m_whole->setGeometry(rect());
    if (!m_expanded) remeasure();
}

void DictationPreview::paintEvent(QPaintEvent*) {
    if (m_expanded) return;
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.setPen(themeColor(Theme::ink));
    QTextLayout layout(m_text, font());
    const Lines lines = laidOut(layout, width());
    const int shown = std::min<int>(m_lines, static_cast<int>(lines.lines.size()));
    for (int index = 0; index < shown; ++index) {
        const QTextLine& line = lines.lines[static_cast<std::size_t>(index)];
        const bool last = index == shown - 1 && shown < static_cast<int>(lines.lines.size());
        if (!last) {
            line.draw(&painter, QPointF(0, 0));
            continue;
        }
        // The last shown line gives way to an ellipsis: the rest of the text, elided. A rest
        // that fits once its line breaks are gone still ends in one, since lines follow.
        const QFontMetricsF metrics(font());
        const QString rest = m_text.mid(line.textStart()).simplified();
        QString elided = metrics.elidedText(rest, Qt::ElideRight, width());
        if (elided == rest) {
            const QString own = m_text.mid(line.textStart(), line.textLength()).trimmed();
            elided = metrics.elidedText(own + QStringLiteral("…"), Qt::ElideRight, width());
        }
        painter.setFont(font());
        painter.drawText(QRectF(0, line.y(), width(), line.height()),
                         Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine, elided);
    }
}

} // namespace tovrin
