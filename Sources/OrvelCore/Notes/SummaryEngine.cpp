#include "OrvelCore/Notes/SummaryEngine.hpp"

#include <array>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"

namespace tovrin {

std::string_view SummaryEngine::rawValue() const {
    return tovrin::rawValue(*this);
}

std::optional<SummaryEngine> SummaryEngine::fromRawValue(std::string_view text) {
    return tovrin::fromRawValue<SummaryEngine>(text);
}

std::vector<SummaryEngine> SummaryEngine::order(std::string_view setting) {
    if (setting == "off") return {};
    if (setting == "claude") return {claude, codex};
    if (setting == "codex") return {codex, claude};
    return {included};
}

SummaryEngine::RunPlan SummaryEngine::plan(const RecordingSettings& settings, bool offMeansAuto) {
    RunPlan plan;
    const std::string setting = offMeansAuto && settings.summary == "off" ? "auto" : settings.summary;
    plan.engines = order(setting);
    plan.models.emplace(claude, settings.claudeModel.empty() ? "sonnet" : settings.claudeModel);
    if (!settings.codexModel.empty()) plan.models.emplace(codex, settings.codexModel);
    plan.effort = settings.codexEffort;
    return plan;
}

std::optional<SummaryEngine::Summary> SummaryEngine::summary(std::string_view output, SummaryEngine engine,
                                                             const std::optional<std::string>& model,
                                                             const std::optional<std::string>& language) {
    std::string text = trimmed(output);
    if (text.starts_with("```")) {
        auto lines = Unicode::split(text, "\n");
        lines.erase(lines.begin());
        text = Unicode::joined(lines, "\n");
        if (text.ends_with("```")) text.erase(text.size() - 3);
        text = trimmed(text);
    }
    if (Unicode::characterCount(text) < 20) return std::nullopt;
    text = SummaryDocument::localizeHeadings(SummaryDocument::cleanTaskOwners(text), language);

    Summary summary;
    const std::string firstLine = text.substr(0, text.find('\n'));
    if (firstLine.starts_with("# ")) {
        summary.title = Unicode::prefixCharacters(trimmed(firstLine.substr(2)), 80);
    }
    summary.markdown = text + "\n";
    summary.engine = engine;
    summary.model = model;
    return summary;
}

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
