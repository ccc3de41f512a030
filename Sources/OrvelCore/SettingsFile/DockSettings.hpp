#pragma once

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

// The "dock" section of settings.json. On Linux the application's icon lives in the tray;
// `show` keeps the user's choice of a visible application entry.
struct DockSettings {
    bool show = true;

    static DockSettings fromJson(const Json& object) {
        DockSettings settings;
        json::read(object, "show", settings.show);
        return settings;
    }
    Json toJson() const { return {{"show", show}}; }
    bool operator==(const DockSettings&) const = default;
};

} // namespace tovrin
