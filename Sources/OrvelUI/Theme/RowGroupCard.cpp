#include "OrvelUI/Theme/RowGroupCard.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

RowGroupCard::RowGroupCard(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void RowGroupCard::addRow(QWidget* row) {
    if (m_rows > 0) {
        auto* line = new QWidget(this);
        auto* inset = new QHBoxLayout(line);
        inset->setContentsMargins(16, 0, 0, 0);
        inset->addWidget(new Hairline(line));
        m_column->addWidget(line);
    }
    auto* cell = new QWidget(this);
    cell->setMinimumHeight(56);
    auto* padding = new QHBoxLayout(cell);
    padding->setContentsMargins(16, 8, 16, 8);
    row->setParent(cell);
    padding->addWidget(row, 1, Qt::AlignVCenter);
    m_column->addWidget(cell);
    ++m_rows;
}

void RowGroupCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, themeColor(Theme::surface));
    QPainterPath border;
    border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    painter.setPen(QPen(themeColor(Theme::hairline), 1));
    painter.drawPath(border);
}

} // namespace tovrin
