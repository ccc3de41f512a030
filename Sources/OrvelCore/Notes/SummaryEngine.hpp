#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// The engine that writes notes, answers and reviews: the hosted AI service, or one of the
// Claude Code and Codex command-line agents.
enum class SummaryEngine { included, claude, codex };

template <>
struct RawValues<SummaryEngine> {
    static constexpr std::array cases{
        std::pair{SummaryEngine::included, std::string_view("included")},
        std::pair{SummaryEngine::claude, std::string_view("claude")},
        std::pair{SummaryEngine::codex, std::string_view("codex")},
    };
};

// The engine's name as the user sees it: "Claude Code", "Codex", or the localised "Tovrin AI".
std::string title(SummaryEngine engine);

// The byline of a text an engine wrote: the title, then " · " and the model's label when a
// model is given (its spaces and tabs trimmed; "sonnet", "opus", "fable" and "haiku" are shown
// capitalised, any other model as it stands).
std::string displayName(SummaryEngine engine, const std::optional<std::string>& model);

} // namespace tovrin
