#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// The command-line coding agents that notes and tasks can be handed to, in menu order.
enum class HandoffAgent { claude, codex };

template <>
struct RawValues<HandoffAgent> {
    static constexpr std::array cases{
        std::pair{HandoffAgent::claude, std::string_view("claude")},
        std::pair{HandoffAgent::codex, std::string_view("codex")},
    };
};

} // namespace tovrin
