#pragma once

#include <string>

#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin {

// What the user is told when settings.json did not decode at the start: that it was kept aside,
// where, what went back to its defaults, and how to get the settings back. Texts are localized;
// `home` shortens the copy's path to "~/…".
struct SetAsideNotice {
    std::string title;
    std::string text;

    static SetAsideNotice make(const SettingsStore::SetAside& aside, const std::string& home);
    bool operator==(const SetAsideNotice&) const = default;
};

} // namespace tovrin
