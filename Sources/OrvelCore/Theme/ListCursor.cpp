#include "OrvelCore/Theme/ListCursor.hpp"

#include <algorithm>

namespace tovrin {

void ListCursor::setCount(std::size_t count) {
    m_count = count;
    if (m_count == 0) m_current = 0;
    else m_current = std::min(m_current, m_count - 1);
}

std::optional<std::size_t> ListCursor::current() const {
    if (m_count == 0) return std::nullopt;
    return m_current;
}

void ListCursor::setCurrent(std::size_t row) {
    if (row < m_count) m_current = row;
}

ListCursor::Outcome ListCursor::press(Key key, std::size_t pageRows) {
    if (m_count == 0) return {};
    pageRows = std::max<std::size_t>(pageRows, 1);
    const std::size_t last = m_count - 1;
    std::size_t next = m_current;
    switch (key) {
    case Key::activate: return {Command::activate, m_current};
    case Key::menu: return {Command::menu, m_current};
    case Key::up:
        if (m_current > 0) next = m_current - 1;
        else if (m_ends == Ends::wrap) next = last;
        break;
    case Key::down:
        if (m_current < last) next = m_current + 1;
        else if (m_ends == Ends::wrap) next = 0;
        break;
    case Key::home: next = 0; break;
    case Key::end: next = last; break;
    case Key::pageUp: next = m_current > pageRows ? m_current - pageRows : 0; break;
    case Key::pageDown: next = std::min(last, m_current + pageRows); break;
    }
    if (next == m_current) return {};
    m_current = next;
    return {Command::move, m_current};
}

} // namespace tovrin
