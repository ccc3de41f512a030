#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "OrvelCore/Platform/Accessibility.hpp"

namespace tovrin {

// What is known about the position just before the cursor of the focused element.
struct BeforeCursor {
    struct Unread { // the element did not tell, or its answer cannot be trusted
        bool operator==(const Unread&) const = default;
    };
    struct Start { // the cursor is at the start of an empty field
        bool operator==(const Start&) const = default;
    };
    struct Character { // one user-perceived character
        std::string text;
        bool operator==(const Character&) const = default;
    };

    std::variant<Unread, Start, Character> value = Unread{};

    static BeforeCursor unread() { return {}; }
    static BeforeCursor start() { return {Start{}}; }
    static BeforeCursor character(std::string text) { return {Character{std::move(text)}}; }

    // The word of the delivery log: "unknown", "start", "newline", "space", "letter" (letters
    // and numbers) or "punctuation".
    std::string description() const;

    bool operator==(const BeforeCursor&) const = default;
};

// Reads the character before the cursor of the element; each read waits at most `timeout`.
BeforeCursor characterBeforeCursor(AccessibleElement& element, AccessibleElement::Timeout timeout);

// The text to insert so that it neither runs into the word before the cursor nor into what
// the user types next: a space before it when the languages and punctuation involved call
// for one, and a space after it unless it ends in white space or in a script written
// without spaces.
std::string applySpacing(std::string_view text, const BeforeCursor& before);

// True when the character's first code point is in Thai, CJK or the halfwidth and fullwidth
// forms, scripts written without spaces between words.
bool isSpacelessScript(std::string_view character);

} // namespace tovrin
