#include "OrvelCore/Notes/SummaryEngine.hpp"

#include <array>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {

std::string title(SummaryEngine engine) {
    switch (engine) {
    case SummaryEngine::included: return localized("Tovrin AI");
    case SummaryEngine::claude: return "Claude Code";
    case SummaryEngine::codex: return "Codex";
    }
    return {};
}

std::string displayName(SummaryEngine engine, const std::optional<std::string>& model) {
    static constexpr std::array labels{
        std::pair{std::string_view("sonnet"), std::string_view("Sonnet")},
        std::pair{std::string_view("opus"), std::string_view("Opus")},
        std::pair{std::string_view("fable"), std::string_view("Fable")},
        std::pair{std::string_view("haiku"), std::string_view("Haiku")},
    };
    if (!model) return title(engine);
    const std::string trimmedModel = trimmedSpacesAndTabs(*model);
    if (trimmedModel.empty()) return title(engine);
    std::string label = trimmedModel;
    for (const auto& [key, shown] : labels) {
        if (trimmedModel == key) label = shown;
    }
    return title(engine) + " \u00B7 " + label;
}

} // namespace tovrin
