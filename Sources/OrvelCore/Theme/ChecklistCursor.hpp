#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Theme/LanguageChecklistItems.hpp"
#include "OrvelCore/Theme/ListCursor.hpp"

namespace tovrin {

// The keyboard's place in a language checklist, which is one stop of the keyboard: the rows it
// stops on (every language and the "More Languages" group, never a divider), which one is
// current, and what a key asks of it. The current row is kept by its id when the items change
// (a tick, the group opened or closed); a row that went gives way to the one in its place.
class ChecklistCursor {
public:
    enum class Key { up, down, home, end, pageUp, pageDown, toggle };
    enum class Command { none, move, toggleLanguage, toggleGroup };
    struct Outcome {
        Command command = Command::none;
        std::string id;   // the row the command is for
        std::string code; // the language to tick or untick
        bool operator==(const Outcome&) const = default;
    };

    // The checklist's items as they are shown now.
    void setItems(const std::vector<ChecklistItem>& items);
    // The current row's id; the first row's until another is chosen; none in an empty list.
    std::optional<std::string> currentID() const;
    // Makes the row with `id` current (a click on it); an id the list does not hold is ignored.
    void setCurrent(const std::string& id);
    // What `key` does: a move makes its row current; Space ticks or unticks the current
    // language, or opens or closes the group. `pageRows` is how many rows one page holds.
    Outcome press(Key key, std::size_t pageRows = 1);

private:
    std::vector<ChecklistItem> m_rows; // the stops, in order
    ListCursor m_cursor;
};

} // namespace tovrin
