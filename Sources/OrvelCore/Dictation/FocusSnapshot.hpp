#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Platform/Accessibility.hpp"

namespace tovrin {

// Whether the focused element takes text: decided within the time budget, or `unknown`
// when the budget ran out or no rule applied (delivery treats that as editable).
enum class Editability { editable, notEditable, unknown };

// The focused element, compared by what it describes rather than by the object.
struct FocusedElement {
    std::shared_ptr<AccessibleElement> ref;

    bool operator==(const FocusedElement& other) const {
        if (!ref || !other.ref) return ref == other.ref;
        return ref == other.ref || ref->isSameElement(*other.ref);
    }
};

// Which application and which element have the keyboard focus, whether the element is a
// password field, and whether it takes text. Taken when the dictation key is armed or
// pressed, and again at delivery to compare.
struct FocusSnapshot {
    static constexpr std::chrono::milliseconds budget{150};
    static constexpr std::chrono::milliseconds messageTimeout{250};
    static constexpr std::chrono::milliseconds smallestStep{5};

    std::optional<pid_t> pid;
    std::optional<FocusedElement> element;
    bool isSecure = false;
    Editability editability = Editability::unknown;
    // The look could not read the focus (it ran out of time or depth, or the application did
    // not answer): the element may as well be a password field.
    bool unread = false;

    // Never fails: what cannot be learnt in time is left as none, false or unknown. The
    // element is asked at most five questions after the secure test, all started within
    // 0.15 s of the start, each waiting at most 0.25 s or the time left. Main thread.
    static FocusSnapshot capture(Accessibility& accessibility, const Clock& clock);

    // The editability rules on what was read.
    static Editability editabilityOf(const std::optional<std::string>& role, bool editableAncestor, bool rangeSettable,
                                     bool valueSettable, std::optional<bool> enabled);
};

} // namespace tovrin
