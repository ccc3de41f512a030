#pragma once

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

// The "onboarding" section of settings.json: the first-run walkthrough was finished, and the
// user has seen the notice of the product's new name.
struct OnboardingSettings {
    bool completed = false;
    bool renamed = false;

    static OnboardingSettings fromJson(const Json& object) {
        OnboardingSettings settings;
        json::read(object, "completed", settings.completed);
        json::read(object, "renamed", settings.renamed);
        return settings;
    }
    Json toJson() const { return {{"completed", completed}, {"renamed", renamed}}; }
    bool operator==(const OnboardingSettings&) const = default;
};

} // namespace tovrin
