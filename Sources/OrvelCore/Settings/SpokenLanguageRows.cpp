#include "OrvelCore/Settings/SpokenLanguageRows.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Tasks/TaskText.hpp"
#include "OrvelCore/Transcription/SpokenLanguage.hpp"

namespace tovrin::SpokenLanguageRows {

const std::vector<Entry>& entries() {
    static const std::vector<Entry> list = [] {
        std::vector<Entry> made;
        for (const auto& code : SpokenLanguage::whisperLanguages())
            made.push_back({code, SpokenLanguage::displayName(code)});
        std::stable_sort(made.begin(), made.end(), [](const Entry& left, const Entry& right) {
            return localizedCaseInsensitiveLess(left.name, right.name);
        });
        return made;
    }();
    return list;
}

std::optional<std::string> codeInUse(const LanguageSettings& language) {
    if (!language.code) return std::nullopt;
    std::string code = *language.code;
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (!SpokenLanguage::whisperLanguages().contains(code)) return std::nullopt;
    return code;
}

std::string languageTitle(const LanguageSettings& language) {
    if (const auto code = codeInUse(language)) return Unicode::capitalizedWords(SpokenLanguage::displayName(*code));
    return localized("Automatic");
}

void chooseLanguage(SettingsStore& store, const std::optional<std::string>& code) {
    if (codeInUse(store.current().language) == code) return;
    Settings changed = store.current();
    changed.language.code = code;
    store.save(changed);
}

bool showsSpokenLanguages(const LanguageSettings& language) {
    return !language.code.has_value();
}

std::vector<std::string> effectiveSpokenLanguages(const LanguageSettings& language,
                                                  const std::vector<std::string>& preferredCodes) {
    const auto& source = language.spoken ? *language.spoken : preferredCodes;
    std::vector<std::string> known;
    for (const auto& code : source)
        if (SpokenLanguage::whisperLanguages().contains(code)) known.push_back(code);
    return known;
}

void toggle(SettingsStore& store, const std::string& code, const std::vector<std::string>& ticked) {
    std::vector<std::string> remaining;
    for (const auto& each : ticked)
        if (each != code) remaining.push_back(each);
    const bool wasTicked = remaining.size() != ticked.size();
    if (!wasTicked) remaining.push_back(code);
    if (wasTicked && remaining.empty()) return; // one language stays
    Settings changed = store.current();
    changed.language.spoken = remaining;
    store.save(changed);
}

void useComputerLanguages(SettingsStore& store) {
    if (!store.current().language.spoken) return;
    Settings changed = store.current();
    changed.language.spoken.reset();
    store.save(changed);
}

} // namespace tovrin::SpokenLanguageRows
