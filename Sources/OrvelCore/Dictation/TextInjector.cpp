#include "OrvelCore/Dictation/TextInjector.hpp"

#include <unicode/unistr.h>

namespace tovrin {

TextInjector::TextInjector(InjectMode mode, PasteboardSession& clipboard, KeyboardSynthesis& keys)
    : m_mode(mode)
    , m_clipboard(clipboard)
    , m_keys(keys) {}

bool TextInjector::type(std::string_view text) {
    const icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const std::u16string_view all(reinterpret_cast<const char16_t*>(units.getBuffer()),
                                  static_cast<std::size_t>(units.length()));
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t length = std::min(chunkUnits, all.size() - start);
        const bool last = start + length == all.size();
        if (!last && (all[start + length - 1] & 0xFC00) == 0xD800) length -= 1; // keep the pair together
        if (!m_keys.type(all.substr(start, length))) return false;
        start += length;
    }
    return true;
}

bool TextInjector::insert(std::string_view text) {
    if (m_mode == InjectMode::paste) {
        switch (m_clipboard.paste(text)) {
        case PasteboardSession::PasteResult::pasted: return true;
        case PasteboardSession::PasteResult::keysUnavailable: return false;
        case PasteboardSession::PasteResult::clipboardUnreadable: break;
        }
    }
    if (type(text)) return true;
    m_clipboard.copy(text);
    return false;
}

} // namespace tovrin
