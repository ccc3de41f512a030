#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Notes/NoteTemplate.hpp"

namespace tovrin {

// The menu that says which template wrote the notes and lets the user pick another, or the
// automatic choice, to have them written again.
struct TemplatePicker {
    struct Item {
        std::string title;
        std::optional<std::string> value; // a template's raw value; none is the automatic choice
        bool checked = false;
        bool enabled = true;
        bool dividerBefore = false;
        bool operator==(const Item&) const = default;
    };

    // The label: the title of the template the notes stand for, or "Automatic".
    static std::string label(const std::optional<NoteTemplate::ID>& current, const NoteTemplates& templates);
    // "Automatic", then the six templates in their fixed order; the check is on the one the user
    // chose (`chosen`, a raw value), and a template without guidance cannot be picked.
    static std::vector<Item> items(const std::optional<std::string>& chosen, const NoteTemplates& templates);

    static constexpr const char* tooltip = "Template: pick another to write the notes again";
};

} // namespace tovrin
