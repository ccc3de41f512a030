#pragma once

#include <string>
#include <vector>

namespace tovrin {

// The three lists a language checklist offers: the desktop's languages first, the common
// ones, then all others behind the "More Languages" group. Owners fill them.
struct LanguageMenu {
    std::vector<std::string> mac;
    std::vector<std::string> common;
    std::vector<std::string> more;
};

// One item of the checklist, in order. A code listed twice gives two rows with their own ids.
struct ChecklistItem {
    enum class Kind { language, divider, moreGroup };
    Kind kind = Kind::language;
    std::string id;   // unique within the list
    std::string code; // languages only
    std::string name; // the language's name in `locale`; the group's title
    bool ticked = false;
    bool operator==(const ChecklistItem&) const = default;
};

// The items: the `mac` rows, a divider when there are any, the `common` rows, a divider,
// the "More Languages" group and, while `showsMore`, the `more` rows.
std::vector<ChecklistItem> checklistItems(const LanguageMenu& menu, const std::vector<std::string>& ticked,
                                          bool showsMore, const std::string& locale);

} // namespace tovrin
