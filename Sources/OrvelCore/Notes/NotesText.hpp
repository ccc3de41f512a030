#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// One block of a recording's notes as the notes text view shows it. The host has already
// parsed the notes: the view sets no Markdown, it only turns the time stamps inside `text`
// into links.
struct NoteBlock {
    struct Kind {
        enum class Case { bullet, lead, title, paragraph };
        Case kind = Case::paragraph;
        int level = 0; // bullets only: 0 is the top level, every deeper level looks like level 1

        static Kind bullet(int level) { return {Case::bullet, level}; }
        static Kind lead() { return {Case::lead, 0}; }
        static Kind title() { return {Case::title, 0}; }
        static Kind paragraph() { return {Case::paragraph, 0}; }

        bool operator==(const Kind& other) const {
            return kind == other.kind && (kind != Case::bullet || level == other.level);
        }
    };

    Kind kind;
    std::string text;
    double spaceBefore = 0; // points above the block's paragraph
    std::optional<std::vector<int>> item; // the summary item the block shows; the host's, only compared here
    std::optional<double> time; // seconds from the start of the recording
    std::optional<std::string> quote; // the source quote, shown as the block's tooltip

    bool operator==(const NoteBlock&) const = default;
};

// The scheme and host of the links the stamps become.
inline constexpr std::string_view notesTimeScheme = "tovrin-notes-time";
inline constexpr std::string_view notesTimeHost = "seek";

// A time stamp found in a block's text: "[12:34]", "[1:02:03]" or a range "[1:05:00–1:07:30]".
struct NotesStamp {
    std::size_t start = 0; // byte offset of the opening bracket
    std::size_t length = 0; // bytes up to and including the closing bracket
    std::string shown; // the stamp without its brackets
    std::string link; // the seek link to the first time

    bool operator==(const NotesStamp&) const = default;
};

namespace NotesText {

// The stamps of `text` that become links, in order. A stamp whose first time cannot be read
// stays plain text and is not listed.
std::vector<NotesStamp> stamps(std::string_view text);

// "tovrin-notes-time://seek/<whole seconds>".
std::string seekLink(double seconds);

// The seconds a link asks to seek to: only a link of the notes scheme and host whose last
// path component is a finite, non-negative decimal number.
std::optional<double> seekSeconds(std::string_view scheme, std::string_view host, std::string_view path);

// The blocks whose time mark is shown: none while marks are off; else those of `hovered`
// and `highlighted` that are blocks with a time, ascending and each once.
std::vector<int> visibleMarks(const std::vector<NoteBlock>& blocks, std::optional<int> hovered,
                              std::optional<int> highlighted, bool marks);

// The text of a copy as plain text: "•\t" at a line's start becomes "• ", "◦\t" becomes
// four blanks, "◦ ".
std::string plainText(std::string_view copied);

// Removes the no-break spaces that keep the room of the time marks: those that end the text
// or stand before a newline.
std::string withoutMarkRoom(std::string_view copied);

// One accessibility action per timed block while marks are on.
struct GoToAction {
    std::string name; // "Go to 12:34: <the block's text>"
    double time = 0;
    bool operator==(const GoToAction&) const = default;
};
std::vector<GoToAction> goToActions(const std::vector<NoteBlock>& blocks, bool marks);

} // namespace NotesText
} // namespace tovrin
