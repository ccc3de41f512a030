#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/KeyboardSynthesis.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"

namespace tovrin {

// Borrows the clipboard to paste dictated text: saves what was there, writes the text
// marked transient and concealed, sends the paste keystroke, and gives the user's contents
// back a quarter of a second later unless someone wrote to the clipboard in between. Where the
// clipboard lives in its owner (X11), the contents come back only once the application read
// the text, or after at most three seconds, so a paste that is served late is not lost. Also
// puts text on the clipboard to stay (marked concealed) when delivery falls back to copying.
//
// Main thread only; the restore is queued on the main queue.
class PasteboardSession {
public:
    static constexpr std::chrono::milliseconds settleDelay{250};
    static constexpr std::chrono::milliseconds readCheck{50};
    static constexpr std::chrono::seconds longestWait{3};

    enum class PasteResult {
        pasted,
        clipboardUnreadable, // the clipboard could not be saved whole; nothing was written
        keysUnavailable,     // no paste keystroke could be sent; the text stays on the clipboard
    };

    PasteboardSession(Pasteboard& pasteboard, KeyboardSynthesis& keys, MainQueue& mainQueue);
    ~PasteboardSession();
    PasteboardSession(const PasteboardSession&) = delete;
    PasteboardSession& operator=(const PasteboardSession&) = delete;

    PasteResult paste(std::string_view text);
    void copy(std::string_view text);

    // Whether a restore is still owed.
    bool owesRestore() const { return m_saved.has_value(); }

private:
    void restore(std::uint64_t generation, std::chrono::milliseconds waited);

    Pasteboard& m_pasteboard;
    KeyboardSynthesis& m_keys;
    MainQueue& m_mainQueue;
    std::optional<PasteboardSnapshot> m_saved; // the user's clipboard, while a restore is owed
    std::int64_t m_ourChangeCount = 0;
    std::uint64_t m_generation = 0;
    std::optional<MainQueue::TimerID> m_pendingRestore;
    std::shared_ptr<void> m_alive = std::make_shared<int>(0);
};

} // namespace tovrin
