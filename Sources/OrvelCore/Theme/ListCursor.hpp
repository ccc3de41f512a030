#pragma once

#include <cstddef>
#include <optional>

namespace tovrin {

// The keyboard's place in a list of rows (the recordings, the places of a sidebar, the pages of
// the settings): which row is current, where a key moves it and what a key asks of it. The
// widgets draw the current row and carry out the command; the decision is made here.
class ListCursor {
public:
    enum class Key { up, down, home, end, pageUp, pageDown, activate, menu };
    enum class Command { none, move, activate, menu };
    struct Outcome {
        Command command = Command::none;
        std::optional<std::size_t> row; // the row the command is for
        bool operator==(const Outcome&) const = default;
    };
    // Whether Up on the first row goes to the last and Down on the last to the first.
    enum class Ends { stop, wrap };

    explicit ListCursor(Ends ends = Ends::stop)
        : m_ends(ends) {}

    // A new number of rows: the current row stays when it still exists, else the last one is;
    // an empty list has none.
    void setCount(std::size_t count);
    std::size_t count() const { return m_count; }
    // The current row; the first one until another is chosen.
    std::optional<std::size_t> current() const;
    // Makes `row` current; a row past the end is ignored.
    void setCurrent(std::size_t row);
    // What `key` does: a move makes its row current; Return and the menu key act on the current
    // row; nothing in an empty list, and nothing where a move would not go anywhere.
    // `pageRows` is how many rows one page holds, at least one.
    Outcome press(Key key, std::size_t pageRows = 1);

private:
    Ends m_ends;
    std::size_t m_count = 0;
    std::size_t m_current = 0;
};

} // namespace tovrin
