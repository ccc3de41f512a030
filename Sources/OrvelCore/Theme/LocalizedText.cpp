#include "OrvelCore/Theme/LocalizedText.hpp"

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

struct LookupState {
    std::shared_mutex mutex;
    std::string language = "en";
    std::shared_ptr<const StringTable> table; // none for English
    std::shared_ptr<const StringTable> override;
    std::optional<std::string> locale;
    bool installed = false;
};

LookupState& state() {
    static LookupState shared;
    return shared;
}

std::string lookUp(std::string_view key, bool followOverride) {
    auto& current = state();
    std::shared_lock lock(current.mutex);
    const StringTable* table = followOverride && current.override ? current.override.get() : current.table.get();
    if (!table) return std::string(key);
    const auto found = table->find(key);
    return found == table->end() ? std::string(key) : found->second;
}

// Called with the state locked for writing.
void installLookup(LookupState& current) {
    if (current.installed) return;
    current.installed = true;
    setLocalizationLookup([](std::string_view key) { return lookUp(key, true); });
}

std::shared_ptr<const StringTable> spanishTable() {
    static const std::shared_ptr<const StringTable> table = [] {
        try {
            return std::make_shared<const StringTable>(readStringTable(spanishStringsFile()));
        } catch (const StringTableError& error) {
            Log::error(std::string("The Spanish texts are unreadable: ") + error.what());
            return std::make_shared<const StringTable>();
        }
    }();
    return table;
}

// "es" for "es", "es_ES.UTF-8", "es-MX" or "es@euro"; the language part of any identifier.
std::string languagePart(std::string_view identifier) {
    const auto end = identifier.find_first_of("_-.@");
    return Unicode::lowercased(identifier.substr(0, end));
}

bool isInterfaceLanguage(const std::string& language) { return language == "en" || language == "es"; }

} // namespace

std::string chooseInterfaceLanguage(std::optional<std::string_view> appleLanguages,
                                    const std::function<std::optional<std::string>(const char* name)>& environment) {
    if (appleLanguages) {
        const std::string list = Unicode::trimmedCharacters(*appleLanguages, " ()");
        for (const auto& entry : Unicode::nonEmptyPieces(list, ",")) {
            const std::string language = languagePart(Unicode::trimmedCharacters(entry, " \t\"'"));
            if (isInterfaceLanguage(language)) return language;
        }
    }
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const auto value = environment(name);
        if (!value || value->empty()) continue;
        for (const auto& entry : Unicode::nonEmptyPieces(*value, ":")) {
            const std::string language = languagePart(entry);
            if (isInterfaceLanguage(language)) return language;
        }
    }
    return "en";
}

void useInterfaceLanguage(std::string_view language) {
    auto table = language == "es" ? spanishTable() : nullptr;
    auto& current = state();
    std::unique_lock lock(current.mutex);
    current.language = table ? "es" : "en";
    current.table = std::move(table);
    installLookup(current);
}

std::string interfaceLanguage() {
    auto& current = state();
    std::shared_lock lock(current.mutex);
    return current.language;
}

void setLocalizationOverride(std::optional<StringTable> table) {
    auto& current = state();
    std::unique_lock lock(current.mutex);
    current.override = table ? std::make_shared<const StringTable>(std::move(*table)) : nullptr;
    installLookup(current);
}

bool hasLocalizationOverride() {
    auto& current = state();
    std::shared_lock lock(current.mutex);
    return current.override != nullptr;
}

std::string localizedFromStringTable(std::string_view key) { return lookUp(key, false); }

std::string interfaceLocale() {
    auto& current = state();
    std::shared_lock lock(current.mutex);
    return current.locale.value_or(current.language);
}

void setInterfaceLocale(std::string identifier) {
    auto& current = state();
    std::unique_lock lock(current.mutex);
    current.locale = std::move(identifier);
}

} // namespace tovrin
