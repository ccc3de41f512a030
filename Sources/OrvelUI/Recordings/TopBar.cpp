#include "OrvelUI/Recordings/TopBar.hpp"

#include <QHBoxLayout>

namespace tovrin {

TopBar::TopBar(QWidget* leading, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this)) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    m_row->setSpacing(0);
    // The row holds: leading, gap, stretch, gap, trailing; a missing content leaves its
    // place empty, so the gaps stay the same whatever is shown.
    m_row->addSpacing(0);
    m_row->addSpacing(spacing);
    m_row->addSpacerItem(new QSpacerItem(minimumGap, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    m_row->addSpacing(spacing);
    m_row->addSpacing(0);
    setLeading(leading);
    setTrailing(trailing);
}

void TopBar::setLeading(QWidget* content) { place(m_leading, content, 0); }

void TopBar::setTrailing(QWidget* content) { place(m_trailing, content, 4); }

void TopBar::place(QWidget*& slot, QWidget* content, int index) {
    QLayoutItem* old = m_row->takeAt(index);
    delete old;
    if (slot && slot != content) delete slot;
    slot = content;
    if (content) m_row->insertWidget(index, content, 0, Qt::AlignVCenter);
    else m_row->insertSpacing(index, 0);
}

} // namespace tovrin
