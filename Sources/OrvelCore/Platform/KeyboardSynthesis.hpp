#pragma once

#include <string_view>

namespace tovrin {

// Synthetic keyboard input into the application with the keyboard focus. The dictation key
// watcher never counts these keys as the user's.
//
// Threading: main thread only. Both calls return at once; the keys may reach the
// application a moment later, in the order they were asked for.
class KeyboardSynthesis {
public:
    virtual ~KeyboardSynthesis() = default;

    // The paste keystroke of the focused application (Ctrl+V, or Ctrl+Shift+V in a terminal
    // emulator). False when no keys can be sent.
    virtual bool postPaste() = 0;
    // Types the text (UTF-16) as key events. False when no keys can be sent; then none of
    // the text is typed.
    virtual bool type(std::u16string_view text) = 0;
};

} // namespace tovrin
