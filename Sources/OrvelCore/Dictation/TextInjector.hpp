#pragma once

#include <string_view>

#include "OrvelCore/Dictation/InjectMode.hpp"
#include "OrvelCore/Dictation/PasteboardSession.hpp"
#include "OrvelCore/Platform/KeyboardSynthesis.hpp"

namespace tovrin {

// Puts dictated text into the application with the keyboard focus, the one way chosen for
// the whole run: pasted through the clipboard, which is given back afterwards, or typed as
// Unicode key events. Main thread only.
class TextInjector {
public:
    // Typed text goes out in pieces of at most this many UTF-16 code units.
    static constexpr std::size_t chunkUnits = 20;

    TextInjector(InjectMode mode, PasteboardSession& clipboard, KeyboardSynthesis& keys);

    InjectMode mode() const { return m_mode; }
    PasteboardSession& clipboard() { return m_clipboard; }

    // Types the text in chunks that never split a surrogate pair. False when the keys could
    // not be sent; the rest of the text is then dropped.
    bool type(std::string_view text);

    // Types or pastes the text as the mode says. A paste whose clipboard cannot be saved
    // whole types the text instead, so nothing of the user's clipboard is lost. When the
    // text could not be inserted it is left on the clipboard and the answer is false.
    bool insert(std::string_view text);

private:
    InjectMode m_mode;
    PasteboardSession& m_clipboard;
    KeyboardSynthesis& m_keys;
};

} // namespace tovrin
