#pragma once

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// What a dictation does when nothing editable has the focus.
enum class NothingFocusedBehavior { saveNote, paste };

template <>
struct RawValues<NothingFocusedBehavior> {
    static constexpr std::array cases{
        std::pair{NothingFocusedBehavior::saveNote, std::string_view("save-note")},
        std::pair{NothingFocusedBehavior::paste, std::string_view("paste")},
    };
};

} // namespace tovrin
