#include "OrvelCore/Dictation/PasteboardSession.hpp"

#include <array>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

PasteboardSession::PasteboardSession(Pasteboard& pasteboard, KeyboardSynthesis& keys, MainQueue& mainQueue)
    : m_pasteboard(pasteboard)
    , m_keys(keys)
    , m_mainQueue(mainQueue) {}

PasteboardSession::~PasteboardSession() {
    m_alive.reset();
    if (m_pendingRestore) m_mainQueue.cancel(*m_pendingRestore);
}

PasteboardSession::PasteResult PasteboardSession::paste(std::string_view text) {
    // While a restore is owed, the first snapshot stays: the user's own contents come back,
    // not the text of the paste before.
    if (!m_saved) {
        std::optional<PasteboardSnapshot> snapshot = m_pasteboard.snapshot();
        if (!snapshot) return PasteResult::clipboardUnreadable;
        m_saved = std::move(snapshot);
    }
    static constexpr std::array markers{PasteboardMarker::transient, PasteboardMarker::concealed};
    m_pasteboard.write(text, markers);
    m_ourChangeCount = m_pasteboard.changeCount();
    if (!m_keys.postPaste()) {
        copy(text); // the text stays where the user can paste it
        return PasteResult::keysUnavailable;
    }
    const std::uint64_t generation = ++m_generation;
    if (m_pendingRestore) m_mainQueue.cancel(*m_pendingRestore);
    const std::weak_ptr<void> alive = m_alive;
    m_pendingRestore = m_mainQueue.after(settleDelay, [this, alive, generation] {
        if (!alive.expired()) restore(generation, settleDelay);
    });
    return PasteResult::pasted;
}

void PasteboardSession::restore(std::uint64_t generation, std::chrono::milliseconds waited) {
    if (generation != m_generation) return;
    m_pendingRestore.reset();
    if (!m_saved) return;
    if (!m_pasteboard.hasBeenRead() && waited < longestWait && m_pasteboard.changeCount() == m_ourChangeCount) {
        // The application has not fetched the text yet: giving the clipboard back now would
        // leave it nothing to paste.
        const std::weak_ptr<void> alive = m_alive;
        m_pendingRestore = m_mainQueue.after(readCheck, [this, alive, generation, waited] {
            if (!alive.expired()) restore(generation, waited + readCheck);
        });
        return;
    }
    const PasteboardSnapshot saved = std::move(*m_saved);
    m_saved.reset();
    if (m_pasteboard.changeCount() != m_ourChangeCount) {
        Log::info("  clipboard changed during paste; not restoring");
        return;
    }
    m_pasteboard.restore(saved);
}

void PasteboardSession::copy(std::string_view text) {
    m_saved.reset(); // the copied text must stay
    m_generation += 1;
    static constexpr std::array markers{PasteboardMarker::concealed};
    m_pasteboard.write(text, markers);
    m_ourChangeCount = m_pasteboard.changeCount();
}

} // namespace tovrin
