#include "OrvelCore/Recordings/TemplatePicker.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

std::string TemplatePicker::label(const std::optional<NoteTemplate::ID>& current, const NoteTemplates& templates) {
    if (!current) return localized("Automatic");
    return NoteTemplate::title(templates.templateFor(*current).id);
}

std::vector<TemplatePicker::Item> TemplatePicker::items(const std::optional<std::string>& chosen,
                                                        const NoteTemplates& templates) {
    std::vector<Item> items;
    items.push_back({localized("Automatic"), std::nullopt, !chosen, true, false});
    bool first = true;
    for (const auto& [id, raw] : RawValues<NoteTemplate::ID>::cases) {
        const bool hasGuidance = !Unicode::trimmedWhitespace(templates.templateFor(id).guidance).empty();
        items.push_back({NoteTemplate::title(id), std::string(raw), chosen == std::optional<std::string>(raw),
                         hasGuidance, first});
        first = false;
    }
    return items;
}

} // namespace tovrin
