#include "OrvelCore/Theme/ChecklistCursor.hpp"

#include <algorithm>

namespace tovrin {

void ChecklistCursor::setItems(const std::vector<ChecklistItem>& items) {
    const std::optional<std::string> former = currentID();
    m_rows.clear();
    for (const ChecklistItem& item : items)
        if (item.kind != ChecklistItem::Kind::divider) m_rows.push_back(item);
    m_cursor.setCount(m_rows.size());
    if (former) setCurrent(*former);
}

std::optional<std::string> ChecklistCursor::currentID() const {
    const auto index = m_cursor.current();
    if (!index) return std::nullopt;
    return m_rows[*index].id;
}

void ChecklistCursor::setCurrent(const std::string& id) {
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const ChecklistItem& row) { return row.id == id; });
    if (found != m_rows.end()) m_cursor.setCurrent(static_cast<std::size_t>(found - m_rows.begin()));
}

ChecklistCursor::Outcome ChecklistCursor::press(Key key, std::size_t pageRows) {
    using Moving = ListCursor::Key;
    std::optional<Moving> move;
    switch (key) {
    case Key::up: move = Moving::up; break;
    case Key::down: move = Moving::down; break;
    case Key::home: move = Moving::home; break;
    case Key::end: move = Moving::end; break;
    case Key::pageUp: move = Moving::pageUp; break;
    case Key::pageDown: move = Moving::pageDown; break;
    case Key::toggle: break;
    }
    if (move) {
        const ListCursor::Outcome outcome = m_cursor.press(*move, pageRows);
        if (outcome.command != ListCursor::Command::move || !outcome.row) return {};
        return {Command::move, m_rows[*outcome.row].id, {}};
    }
    const auto index = m_cursor.current();
    if (!index) return {};
    const ChecklistItem& row = m_rows[*index];
    switch (row.kind) {
    case ChecklistItem::Kind::language: return {Command::toggleLanguage, row.id, row.code};
    case ChecklistItem::Kind::moreGroup: return {Command::toggleGroup, row.id, {}};
    case ChecklistItem::Kind::divider: return {};
    }
    return {};
}

} // namespace tovrin
