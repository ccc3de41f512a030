#include "OrvelUI/Settings/SettingsControls.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {
namespace {

class Card : public QWidget {
public:
    explicit Card(QWidget* parent)
        : QWidget(parent) {
        connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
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
};

} // namespace

SettingsGroup::SettingsGroup(const std::string& title, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(8);
    if (!title.empty())
        column->addWidget(new ThemeText(localizedText(title), Theme::captionStrong, Theme::secondaryInk, this));
    m_card = new Card(this);
    m_cardColumn = new QVBoxLayout(m_card);
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(0);
    column->addWidget(m_card);
}

void SettingsGroup::addRow(QWidget* row) {
    if (m_rows > 0) {
        auto* line = new QWidget(m_card);
        auto* inset = new QHBoxLayout(line);
        inset->setContentsMargins(16, 0, 0, 0);
        inset->addWidget(new Hairline(line));
        m_cardColumn->addWidget(line);
    }
    auto* cell = new QWidget(m_card);
    cell->setMinimumHeight(56);
    auto* padding = new QHBoxLayout(cell);
    padding->setContentsMargins(16, 8, 16, 8);
    row->setParent(cell);
    padding->addWidget(row, 1, Qt::AlignVCenter);
    m_cardColumn->addWidget(cell);
    ++m_rows;
}

} // namespace tovrin
