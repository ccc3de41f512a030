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

std::size_t PageStack::addLazily(std::size_t count, Make make, Estimate estimate) {
    const auto run = static_cast<std::uint32_t>(m_runs.size());
    m_runs.push_back({std::move(make), std::move(estimate)});
    for (std::size_t index = 0; index < count; ++index)
        m_items.emplace_back(Lazy{run, static_cast<std::uint32_t>(index)});
    return run;
}

std::size_t PageStack::itemOf(std::size_t run, std::size_t index) const {
    for (std::size_t item = 0; item < m_items.size(); ++item)
        if (const auto* lazy = std::get_if<Lazy>(&m_items[item]); lazy && lazy->run == run && lazy->index == index)
            return item;
    return m_items.size();
}

QRect PageStack::place(std::size_t run, std::size_t index) const {
    const std::size_t found = itemOf(run, index);
    int y = 0;
    for (std::size_t item = 0; item < found && item < m_items.size(); ++item) y += heightOf(m_items[item], width());
    if (found == m_items.size()) return {};
    return {0, y, width(), heightOf(m_items[found], width())};
}

QWidget* PageStack::make(std::size_t run, std::size_t index) {
    const std::size_t found = itemOf(run, index);
    if (found == m_items.size()) return nullptr;
    auto& lazy = std::get<Lazy>(m_items[found]);
    if (!lazy.made) {
        lazy.made = m_runs[lazy.run].make(lazy.index, this);
        lazy.made->show();
        relayout();
    }
    return lazy.made;
}

int PageStack::heightOf(const Item& item, int width) const {
    if (const auto* widget = std::get_if<QWidget*>(&item)) return heightOf(*widget, width);
    if (const auto* lazy = std::get_if<Lazy>(&item)) {
        if (lazy->made) return heightOf(lazy->made, width);
        if (lazy->estimatedWidth != width) {
            lazy->estimatedHeight = m_runs[lazy->run].estimate(lazy->index, width);
            lazy->estimatedWidth = width;
        }
        return lazy->estimatedHeight;
    }
    return std::get<int>(item);
}

int PageStack::heightForWidth(int width) const {
    int height = 0;
    for (const auto& item : m_items) height += heightOf(item, width);
    return height;
}

void PageStack::reveal(const QRect& area) {
    if (m_revealing) return;
    m_revealing = true;
    // Made widgets may be shorter than their estimates and bring more places into the area:
    // go again until a pass makes nothing.
    for (bool made = true; made;) {
        made = false;
        int y = 0;
        for (auto& item : m_items) {
            if (y > area.bottom()) break;
            const int height = heightOf(item, width());
            auto* lazy = std::get_if<Lazy>(&item);
            if (lazy && !lazy->made && y + height > area.top()) {
                lazy->made = m_runs[lazy->run].make(lazy->index, this);
                lazy->made->show();
                made = true;
            }
            y += height;
        }
        if (made) relayout();
    }
    m_revealing = false;
}

std::vector<QWidget*> PageStack::widgets() const {
    std::vector<QWidget*> result;
    for (const auto& item : m_items) {
        if (const auto* widget = std::get_if<QWidget*>(&item)) result.push_back(*widget);
        else if (const auto* lazy = std::get_if<Lazy>(&item); lazy && lazy->made) result.push_back(lazy->made);
    }
    return result;
}

QSize PageStack::sizeHint() const { return {PageColumn::maximumWidth, heightForWidth(PageColumn::maximumWidth)}; }

void PageStack::relayout() {
    int y = 0;
    for (const auto& item : m_items) {
        const int height = heightOf(item, width());
        QWidget* widget = nullptr;
        if (const auto* fixed = std::get_if<QWidget*>(&item)) widget = *fixed;
        else if (const auto* lazy = std::get_if<Lazy>(&item)) widget = lazy->made;
        if (widget) widget->setGeometry(0, y, width(), height);
        y += height;
    }
    if (auto* column = qobject_cast<PageColumn*>(parentWidget())) column->contentChanged();
}

void PageStack::resizeEvent(QResizeEvent*) {
    relayout();
    if (onResized) onResized();
}

bool PageStack::event(QEvent* event) {
    // A child's size constraints changed (its text wrapped anew, it was shown or hidden).
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
}

} // namespace tovrin
