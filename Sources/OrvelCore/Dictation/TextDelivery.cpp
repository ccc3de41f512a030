#include "OrvelCore/Dictation/TextDelivery.hpp"

#include "OrvelCore/Dictation/Spacing.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

DeliveryOutcome secure(const char* place) {
    Log::info(std::string("  secure field focused at ") + place + "; not pasted");
    return DeliveryOutcome::saved(SaveReason::secureField);
}

} // namespace

TextDelivery::TextDelivery(TextInjector& injector, std::function<NothingFocusedBehavior()> nothingFocused,
                           std::function<FocusSnapshot()> focus, std::function<bool()> screenLocked)
    : m_injector(injector)
    , m_nothingFocused(std::move(nothingFocused))
    , m_focus(std::move(focus))
    , m_screenLocked(std::move(screenLocked)) {}

DeliveryOutcome TextDelivery::deliver(std::string_view text, const std::optional<FocusSnapshot>& startFocus) {
    if (text.empty()) return DeliveryOutcome::pasted();
    const FocusSnapshot current = m_focus();
    const NothingFocusedBehavior behavior = m_nothingFocused();
    const bool locked = m_screenLocked();
    if (locked) {
        Log::info("  screen locked at delivery; not pasted");
        return DeliveryOutcome::saved(SaveReason::screenLocked);
    }
    if (!startFocus) {
        if (current.isSecure) return secure("delivery");
        return nothingEditable(text, current, behavior);
    }
    if (startFocus->isSecure) return secure("recording start");
    if (current.isSecure) return secure("delivery");
    if (startFocus->pid == current.pid) {
        if (!startFocus->element) return nothingEditable(text, current, behavior);
        if (!current.element) {
            if (behavior == NothingFocusedBehavior::saveNote && current.editability == Editability::notEditable) {
                Log::info("  nothing editable focused; saved as a voice note");
                return DeliveryOutcome::savedAsNote();
            }
            return insert(text, current, false);
        }
        if (*startFocus->element == *current.element) return nothingEditable(text, current, behavior);
    }
    // The focus moved to another field: the text must not land there.
    m_injector.clipboard().copy(text);
    Log::info("  focus changed during dictation; transcript copied to clipboard");
    throw DeliveryError(DeliveryError::Case::focusChanged);
}

DeliveryOutcome TextDelivery::nothingEditable(std::string_view text, const FocusSnapshot& current,
                                              NothingFocusedBehavior behavior) {
    if (behavior == NothingFocusedBehavior::saveNote && current.editability == Editability::notEditable) {
        Log::info("  nothing editable focused; saved as a voice note");
        return DeliveryOutcome::savedAsNote();
    }
    return insert(text, current, current.element.has_value());
}

DeliveryOutcome TextDelivery::insert(std::string_view text, const FocusSnapshot& current, bool readBeforeCursor) {
    const BeforeCursor before = readBeforeCursor && current.element && current.element->ref
                                    ? characterBeforeCursor(*current.element->ref, FocusSnapshot::messageTimeout)
                                    : BeforeCursor::unread();
    const std::string spaced = applySpacing(text, before);
    const bool addedLeadingSpace = spaced.starts_with(' ') && !text.starts_with(' ');
    Log::info("  before cursor: " + before.description() + (addedLeadingSpace ? " \u00B7 leading space" : ""));
    if (!spaced.empty() && !m_injector.insert(spaced)) {
        // Nothing may claim the text arrived: it is on the clipboard for the user to paste.
        Log::info("  couldn't insert the text; transcript copied to clipboard");
        throw DeliveryError(DeliveryError::Case::injectionFailed);
    }
    return DeliveryOutcome::pasted();
}

} // namespace tovrin
