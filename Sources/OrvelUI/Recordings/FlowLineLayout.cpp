#include "OrvelUI/Recordings/FlowLineLayout.hpp"

#include <algorithm>
#include <cmath>

#include <QWidget>

namespace tovrin {

FlowLineLayout::FlowLineLayout(QWidget* parent, double spacing)
    : QLayout(parent) {
    m_flow.spacing = spacing;
    setContentsMargins(0, 0, 0, 0);
}

FlowLineLayout::~FlowLineLayout() {
    for (QLayoutItem* item : m_items) delete item;
}

void FlowLineLayout::addItem(QLayoutItem* item) { m_items.push_back(item); }

QLayoutItem* FlowLineLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FlowLineLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

std::vector<FlowLine::Measure> FlowLineLayout::measures() const {
    std::vector<FlowLine::Measure> children;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue; // hidden widgets take no room
        children.push_back([item](std::optional<double> proposed) {
            const QSize hint = item->sizeHint();
            double width = hint.width();
            if (proposed) width = std::min(width, std::max(*proposed, static_cast<double>(item->minimumSize().width())));
            const double height = item->hasHeightForWidth() ? item->heightForWidth(static_cast<int>(width)) : hint.height();
            return FlowLine::Size{static_cast<double>(hint.width()), height};
        });
    }
    return children;
}

int FlowLineLayout::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(m_flow.sizeThatFits(width, measures()).height));
}

QSize FlowLineLayout::sizeHint() const {
    const FlowLine::Size size = m_flow.sizeThatFits(std::nullopt, measures());
    return {static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height))};
}

QSize FlowLineLayout::minimumSize() const {
    QSize smallest;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) smallest = smallest.expandedTo(item->minimumSize());
    return smallest;
}

void FlowLineLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto frames = m_flow.place({static_cast<double>(rect.x()), static_cast<double>(rect.y()),
                                      static_cast<double>(rect.width()), static_cast<double>(rect.height())},
                                     measures());
    std::size_t next = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const auto& frame = frames[next++];
        item->setGeometry(QRect(static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
                                static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height))));
    }
}

} // namespace tovrin
