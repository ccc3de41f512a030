#pragma once

#include <string>

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// Why a dictation was saved instead of pasted. The raw value is stored in the dictation
// history; the label is shown in the dictation list and the indicator.
enum class SaveReason { secureField, screenLocked, asleep, deviceLost, recovered };

template <>
struct RawValues<SaveReason> {
    static constexpr std::array cases{
        std::pair{SaveReason::secureField, std::string_view("secure-field")},
        std::pair{SaveReason::screenLocked, std::string_view("screen-locked")},
        std::pair{SaveReason::asleep, std::string_view("asleep")},
        std::pair{SaveReason::deviceLost, std::string_view("device-lost")},
        std::pair{SaveReason::recovered, std::string_view("recovered")},
    };
};

// "Password field: not pasted", "Screen locked: not pasted", ... (localised).
std::string label(SaveReason reason);

// The words of the dictation log lines: "secure field", "screen locked", "asleep",
// "microphone lost", "recovered".
std::string logText(SaveReason reason);

} // namespace tovrin
