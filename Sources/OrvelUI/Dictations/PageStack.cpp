#include "OrvelUI/Dictations/PageStack.hpp"

#include "OrvelUI/Dictations/PageColumn.hpp"

#include <QEvent>

namespace tovrin {

PageStack::PageStack(QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PageStack::addWidget(QWidget* widget) {
    widget->setParent(this);
    m_items.emplace_back(widget);
}

void PageStack::addSpacing(int height) { m_items.emplace_back(height); }

int PageStack::heightOf(const QWidget* widget, int width) {
    if (widget->isHidden()) return 0;
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

int PageStack::heightForWidth(int width) const {
    int height = 0;
    for (const auto& item : m_items) {
        if (const auto* widget = std::get_if<QWidget*>(&item)) height += heightOf(*widget, width);
        else height += std::get<int>(item);
    }
    return height;
}

QSize PageStack::sizeHint() const { return {PageColumn::maximumWidth, heightForWidth(PageColumn::maximumWidth)}; }

void PageStack::relayout() {
    int y = 0;
    for (const auto& item : m_items) {
        if (const auto* widget = std::get_if<QWidget*>(&item)) {
            const int height = heightOf(*widget, width());
            (*widget)->setGeometry(0, y, width(), height);
            y += height;
        } else {
            y += std::get<int>(item);
        }
    }
    if (auto* column = qobject_cast<PageColumn*>(parentWidget())) column->contentChanged();
}

void PageStack::resizeEvent(QResizeEvent*) { relayout(); }

bool PageStack::event(QEvent* event) {
    // A child's size constraints changed (its text wrapped anew, it was shown or hidden).
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
}

} // namespace tovrin
