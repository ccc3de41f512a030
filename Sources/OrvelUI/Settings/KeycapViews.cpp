#include "OrvelUI/Settings/KeycapViews.hpp"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

KeycapView::KeycapView(KeyCap cap, KeycapLayout::Size size, bool muted, QWidget* parent)
    : QWidget(parent)
    , m_cap(std::move(cap))
    , m_size(size)
    , m_muted(muted) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(qtText(m_cap.spoken));
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

QFont KeycapView::textFont() const {
    return themeFont(KeycapLayout::metrics(m_size, m_cap.text).fontSize, FontStyle::Weight::medium,
                     FontStyle::Design::standard);
}

QSize KeycapView::sizeHint() const {
    const auto metrics = KeycapLayout::metrics(m_size, m_cap.text);
    const QFontMetricsF font(textFont());
    const double width = std::max(metrics.minimum, std::ceil(font.horizontalAdvance(qtText(m_cap.text))) +
                                                       2 * metrics.padding);
    const double height = std::max(metrics.minimum, std::ceil(font.height()));
    return {int(std::ceil(width)), int(std::ceil(height + metrics.edgeOffset))};
}

void KeycapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto metrics = KeycapLayout::metrics(m_size, m_cap.text);
    const QRectF face(0, 0, width(), height() - metrics.edgeOffset);
    QPainterPath shape;
    shape.addRoundedRect(face, metrics.cornerRadius, metrics.cornerRadius);
    const QColor edge = themeColor(Theme::border);
    painter.fillPath(shape.translated(0, metrics.edgeOffset), edge);
    painter.fillPath(shape, themeColor(Theme::page));
    QPainterPath outline;
    const double inset = 0.5;
    outline.addRoundedRect(face.adjusted(inset, inset, -inset, -inset), metrics.cornerRadius - inset,
                           metrics.cornerRadius - inset);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(outline);
    painter.setFont(textFont());
    painter.setPen(themeColor(m_muted ? Theme::secondaryInk : Theme::ink));
    painter.drawText(face, Qt::AlignCenter, qtText(m_cap.text));
}

KeycapRow::KeycapRow(std::vector<KeyCap> caps, KeycapLayout::Size size, bool joined, bool muted, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(KeycapLayout::spacing(size, joined)));
    const FontStyle plus{size == KeycapLayout::Size::regular ? 12.0 : 10.0, FontStyle::Weight::medium};
    for (std::size_t index = 0; index < caps.size(); ++index) {
        if (joined && index > 0) {
            auto* sign = new ThemeText(QStringLiteral("+"), plus, Theme::secondaryInk, this, Qt::PlainText);
            sign->setAccessibleName({});
            row->addWidget(sign, 0, Qt::AlignVCenter);
        }
        const bool dim = muted || KeycapLayout::isPlaceholder(caps[index]);
        row->addWidget(new KeycapView(caps[index], size, dim, this), 0, Qt::AlignVCenter);
    }
    setAccessibleName(qtText(KeycapLayout::spokenLabel(caps)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace tovrin
