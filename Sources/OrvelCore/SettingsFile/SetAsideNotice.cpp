#include "OrvelCore/SettingsFile/SetAsideNotice.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

// What each section of the document holds, as the user knows it. The dock's settings have no
// counterpart on this desktop and are left unnamed.
constexpr std::array<std::pair<const char*, const char*>, 11> sectionNames{{
    {"onboarding", "the first-run steps"},
    {"team", "team storage"},
    {"hotkey", "the dictation key"},
    {"shortcuts", "shortcuts"},
    {"model", "the speech model"},
    {"language", "languages"},
    {"recording", "recording and notes"},
    {"dictation", "dictation history"},
    {"dictionary", "the dictionary"},
    {"cleanup", "text clean-up"},
    {"integrations", "integrations"},
}};

std::string shortened(const std::filesystem::path& path, const std::string& home) {
    const std::string text = path.string();
    if (!home.empty() && text.starts_with(home + "/")) return "~" + text.substr(home.size());
    return text;
}

} // namespace

SetAsideNotice SetAsideNotice::make(const SettingsStore::SetAside& aside, const std::string& home) {
    std::string reset;
    for (const auto& [key, name] : sectionNames) {
        if (std::find(aside.sections.begin(), aside.sections.end(), key) == aside.sections.end()) continue;
        if (!reset.empty()) reset += ", ";
        reset += localized(name);
    }
    if (reset.empty()) reset = localized("every setting");
    return {localized("Tovrin couldn’t read its settings file"),
            localizedFormat("settings.json has a mistake, so Tovrin started with its default settings. Your file is "
                            "kept as %@. Back to their defaults: %@. Correct the mistake in the kept file and copy it "
                            "over settings.json, or choose your settings again.",
                            {shortened(aside.copy, home), reset}) +
                "\n\n" + aside.reason};
}

} // namespace tovrin
