#pragma once

#include <optional>

#include "OrvelCore/Dictation/SaveReason.hpp"

namespace tovrin {

// Where one dictation's text went.
struct DeliveryOutcome {
    enum class Kind {
        saved,       // put nowhere; the caller keeps it for `reason`
        pasted,      // into the focused field
        savedAsNote, // nothing editable was focused: the caller saves a voice note
    };
    Kind kind = Kind::pasted;
    std::optional<SaveReason> reason; // for `saved` only

    static DeliveryOutcome pasted() { return {Kind::pasted, std::nullopt}; }
    static DeliveryOutcome savedAsNote() { return {Kind::savedAsNote, std::nullopt}; }
    static DeliveryOutcome saved(SaveReason reason) { return {Kind::saved, reason}; }

    bool operator==(const DeliveryOutcome&) const = default;
};

} // namespace tovrin
