#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Theme/StringTable.hpp"

namespace tovrin {

// The languages the interface is written in: English (the keys themselves) and Spanish.
//
// `localized` (Foundation) reads, in this order: the override table while one is set (a key
// it lacks shows as itself, the string table is not consulted), else the string table of
// the interface language, else the key. Installing any of the values below installs that
// lookup; reading is safe from any thread.

// Chooses the interface language: the first entry of the "-AppleLanguages" value that
// names "es" or "en" (a list such as "(es, en)" or a single code), else the first of the
// variables LANGUAGE (a colon-separated list), LC_ALL, LC_MESSAGES and LANG whose language
// is "es" or "en", else "en". `environment` returns a variable's value, or none.
std::string chooseInterfaceLanguage(std::optional<std::string_view> appleLanguages,
                                    const std::function<std::optional<std::string>(const char* name)>& environment);

// Shows the interface in `language` ("es" uses the built-in Spanish table, anything else
// English) and makes it the interface locale until one is set.
void useInterfaceLanguage(std::string_view language);
// The interface language in use: "en" or "es".
std::string interfaceLanguage();

// Replaces the table that `localized` reads first; none goes back to the string table.
void setLocalizationOverride(std::optional<StringTable> table);
bool hasLocalizationOverride();

// The string table alone, never the override: the few texts that must not follow it.
std::string localizedFromStringTable(std::string_view key);

// The locale identifier of the views' date formatters ("en", "es", "en_US", "es_ES"):
// the interface language until `setInterfaceLocale` names another.
std::string interfaceLocale();
void setInterfaceLocale(std::string identifier);

// The built-in Spanish strings file.
std::string_view spanishStringsFile();

} // namespace tovrin
