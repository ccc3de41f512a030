#pragma once

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// How dictated text reaches the focused application, chosen for a whole run: pasted through
// the clipboard (which is given back afterwards), or typed as Unicode key events.
enum class InjectMode { paste, typeUnicode };

template <>
struct RawValues<InjectMode> {
    static constexpr std::array cases{
        std::pair{InjectMode::paste, std::string_view("paste")},
        std::pair{InjectMode::typeUnicode, std::string_view("type-unicode")},
    };
};

} // namespace tovrin
