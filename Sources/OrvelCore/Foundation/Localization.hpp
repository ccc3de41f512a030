#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tovrin {

// Every user-visible English text goes through here. Until the interface's string tables
// are installed the key is its own text.
std::string localized(std::string_view key);

// For an English text with two meanings ("Open" the verb and "Open" a task's state): looks up
// "<key> [<context>]" first, which a string table translates for that meaning alone, and the
// plain key when no table has it.
std::string localizedInContext(std::string_view key, std::string_view context);

// Fills a localised pattern: each "%@" or "%d" takes the next argument, "%%" is a percent sign.
std::string localizedFormat(std::string_view key, std::initializer_list<std::string_view> arguments);
// Fills `pattern` the same way, for a pattern that was looked up elsewhere.
std::string filledFormat(std::string_view pattern, std::initializer_list<std::string_view> arguments);

// Installs the lookup of the string tables (the UI kit does this once at start-up).
using LocalizationLookup = std::function<std::string(std::string_view key)>;
void setLocalizationLookup(LocalizationLookup lookup);

} // namespace tovrin
