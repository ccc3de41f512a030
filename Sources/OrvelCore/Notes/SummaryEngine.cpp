#include "OrvelCore/Notes/SummaryEngine.hpp"

#include "OrvelCore/Notes/NotesText.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"

namespace tovrin {

std::string_view SummaryEngine::rawValue() const {
    return tovrin::rawValue(m_value);
}

std::optional<SummaryEngine> SummaryEngine::fromRawValue(std::string_view text) {
    if (auto value = tovrin::fromRawValue<Value>(text)) return SummaryEngine(*value);
    return std::nullopt;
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
    std::string text = NotesText::trimWhitespaceAndNewlines(output);
    if (text.starts_with("```")) {
        auto lines = NotesText::split(text, "\n");
        lines.erase(lines.begin());
        text = NotesText::joined(lines, "\n");
        if (text.ends_with("```")) text.erase(text.size() - 3);
        text = NotesText::trimWhitespaceAndNewlines(text);
    }
    if (NotesText::characterCount(text) < 20) return std::nullopt;
    text = SummaryDocument::localizeHeadings(SummaryDocument::cleanTaskOwners(text), language);

    Summary summary;
    const std::string firstLine = text.substr(0, text.find('\n'));
    if (firstLine.starts_with("# ")) {
        summary.title = NotesText::prefixCharacters(NotesText::trimWhitespaceAndNewlines(firstLine.substr(2)), 80);
    }
    summary.markdown = text + "\n";
    summary.engine = engine;
    summary.model = model;
    return summary;
}

} // namespace tovrin
