#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovrin {

class SettingsStore;
struct LanguageSettings;

// The two language rows of the Dictation page: the one language to transcribe in
// ("Automatic" when none), and the languages that detection chooses among, which follow the
// desktop's preferred languages until the user ticks or unticks one. Main thread only.
namespace SpokenLanguageRows {

struct Entry {
    std::string code;
    std::string name; // in the current locale
};
// Every code the speech engine knows, by name in the current locale; built on first use.
const std::vector<Entry>& entries();

// The stored code, lower-cased, when the speech engine knows it; none otherwise.
std::optional<std::string> codeInUse(const LanguageSettings& language);
// The language's name with every word capitalised, or "Automatic".
std::string languageTitle(const LanguageSettings& language);
// Stores the code (none: automatic); the chosen value again changes nothing.
void chooseLanguage(SettingsStore& store, const std::optional<std::string>& code);

// Only while no language is stored, as a fixed one leaves nothing to detect.
bool showsSpokenLanguages(const LanguageSettings& language);
// The stored list, else the desktop's languages; only codes the speech engine knows, in order.
std::vector<std::string> effectiveSpokenLanguages(const LanguageSettings& language,
                                                  const std::vector<std::string>& preferredCodes);
// Ticks `code` at the end, or unticks it, starting from `ticked`; the last ticked language
// stays ticked.
void toggle(SettingsStore& store, const std::string& code, const std::vector<std::string>& ticked);
// Follows the desktop's languages again.
void useComputerLanguages(SettingsStore& store);

} // namespace SpokenLanguageRows
} // namespace tovrin
