#include "OrvelCore/Theme/LanguageChecklistItems.hpp"

#include <algorithm>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Transcription/SpokenLanguage.hpp"

namespace tovrin {

std::vector<ChecklistItem> checklistItems(const LanguageMenu& menu, const std::vector<std::string>& ticked,
                                          bool showsMore, const std::string& locale) {
    std::vector<ChecklistItem> items;
    const auto addRows = [&](const std::vector<std::string>& codes, const char* section) {
        for (std::size_t index = 0; index < codes.size(); ++index) {
            const std::string& code = codes[index];
            items.push_back({ChecklistItem::Kind::language, std::string(section) + "/" + std::to_string(index) + "/" + code,
                             code, SpokenLanguage::displayName(code, locale),
                             std::find(ticked.begin(), ticked.end(), code) != ticked.end()});
        }
    };
    addRows(menu.mac, "mac");
    if (!menu.mac.empty()) items.push_back({ChecklistItem::Kind::divider, "divider/mac", {}, {}, false});
    addRows(menu.common, "common");
    items.push_back({ChecklistItem::Kind::divider, "divider/common", {}, {}, false});
    // Looked up in the string table itself: the override table never reaches this title.
    items.push_back({ChecklistItem::Kind::moreGroup, "more", {}, localizedFromStringTable("More Languages"), showsMore});
    if (showsMore) addRows(menu.more, "more");
    return items;
}

} // namespace tovrin
