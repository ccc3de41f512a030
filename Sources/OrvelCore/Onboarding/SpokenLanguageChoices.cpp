#include "OrvelCore/Onboarding/SpokenLanguageChoices.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Tasks/TaskText.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Transcription/SpokenLanguage.hpp"

namespace tovrin {

namespace {

constexpr std::array<const char*, 8> commonLanguages{"en", "es", "fr", "de", "it", "pt", "ja", "zh"};

} // namespace

LanguageMenu spokenLanguageChoices(const std::vector<std::string>& preferredCodes) {
    const auto& known = SpokenLanguage::whisperLanguages();
    LanguageMenu menu;
    std::set<std::string> listed;
    for (const auto& code : preferredCodes) {
        if (known.contains(code) && listed.insert(code).second) menu.mac.push_back(code);
    }
    for (const char* code : commonLanguages) {
        if (listed.insert(code).second) menu.common.emplace_back(code);
    }
    std::vector<std::pair<std::string, std::string>> others; // name, code
    for (const auto& code : known) {
        if (!listed.contains(code)) others.emplace_back(SpokenLanguage::displayName(code, interfaceLanguage()), code);
    }
    std::stable_sort(others.begin(), others.end(), [](const auto& left, const auto& right) {
        return localizedCaseInsensitiveLess(left.first, right.first);
    });
    for (auto& [name, code] : others) menu.more.push_back(std::move(code));
    return menu;
}

std::string spokenLanguagesSummary(const std::vector<std::string>& names) {
    if (names.empty()) return localized("None");
    if (names.size() <= 2) return names.size() == 1 ? names[0] : names[0] + ", " + names[1];
    return names[0] + " +" + std::to_string(names.size() - 1);
}

std::string spokenLanguagesSummaryOf(const std::vector<std::string>& codes) {
    std::vector<std::string> names;
    for (const auto& code : codes) names.push_back(SpokenLanguage::displayName(code, interfaceLanguage()));
    return spokenLanguagesSummary(names);
}

} // namespace tovrin
