#include "OrvelUI/Dictations/PageColumn.hpp"

#include <QEvent>

#include <algorithm>

#include "OrvelUI/Theme/ThemeControls.hpp"

namespace tovrin {

PageColumn::PageColumn(QWidget* content, int bottom, QWidget* parent, int overhang)
    : QWidget(parent)
    , m_content(content)
    , m_bottom(bottom)
    , m_overhang(overhang) {
    m_content->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int PageColumn::contentWidth(int width) const { return std::max(0, std::min(maximumWidth, width - 2 * sideSpace)); }

int PageColumn::contentHeight(int width) const {
    const int inner = contentWidth(width) + 2 * m_overhang;
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(inner) : m_content->sizeHint().height();
}

QSize PageColumn::sizeHint() const {
    const int width = maximumWidth + 2 * sideSpace;
    return {width, heightForWidth(width)};
}

QSize PageColumn::minimumSizeHint() const { return {2 * sideSpace, topSpace + m_bottom}; }

int PageColumn::heightForWidth(int width) const { return topSpace + contentHeight(width) + m_bottom; }

void PageColumn::place() {
    const int inner = contentWidth(width());
    m_content->setGeometry((width() - inner) / 2 - m_overhang, topSpace, inner + 2 * m_overhang,
                           contentHeight(width()));
}

void PageColumn::resizeEvent(QResizeEvent*) { place(); }

void PageColumn::contentChanged() {
    updateGeometry();
    place();
}

bool PageColumn::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) contentChanged();
    return QWidget::event(event);
}

QScrollArea* pageScrollArea(PageColumn* column, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page's controls take the keyboard and are scrolled to; the area itself is no stop.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(column);
    area->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    applyOverlayScroller(area, false);
    return area;
}

} // namespace tovrin
