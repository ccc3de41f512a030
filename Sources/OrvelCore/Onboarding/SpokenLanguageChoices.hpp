#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Theme/LanguageChecklistItems.hpp"

namespace tovrin {

// The lists a spoken-language checklist offers: the given codes (the desktop's preferred
// languages) that the speech engine knows, then the common languages not listed yet, then
// every other language the engine knows, ordered by its name in the interface's language.
LanguageMenu spokenLanguageChoices(const std::vector<std::string>& preferredCodes);

// A short text of language names: "None", one or two names joined with ", ", or the first
// name and how many others ("English +2").
std::string spokenLanguagesSummary(const std::vector<std::string>& names);
// The same of languages by code, named in the interface's language, as the checklist names them.
std::string spokenLanguagesSummaryOf(const std::vector<std::string>& codes);

} // namespace tovrin
