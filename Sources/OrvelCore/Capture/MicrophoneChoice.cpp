#include "OrvelCore/Capture/MicrophoneChoice.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin::MicrophoneChoice {

namespace {

const Mic& defaultMic(const std::vector<Mic>& mics) {
    const auto found = std::find_if(mics.begin(), mics.end(), [](const Mic& mic) { return mic.isDefault; });
    return found == mics.end() ? mics.front() : *found;
}

} // namespace

std::optional<Pick> pick(const std::optional<std::string>& chosenUID, const std::vector<Mic>& mics, Mode mode,
                         MicrophoneHealth& health, Date now) {
    if (mics.empty()) return std::nullopt;
    for (const Mic& mic : mics)
        health.noteName(mic.uid, mic.name);
    const bool forSession = mode == Mode::dictation;
    const auto silent = [&](const std::string& uid) { return health.isSilent(uid, now, forSession); };
    const Mic& systemDefault = defaultMic(mics);

    if (!chosenUID) return Pick{systemDefault.uid, systemDefault.name, Pick::Reason::systemDefault, std::nullopt};

    // The replacement for a passed-over device: the system default, else the first other
    // device that gives sound.
    const auto replacement = [&](const std::string& passedUID) -> const Mic* {
        if (systemDefault.uid != passedUID && !silent(systemDefault.uid)) return &systemDefault;
        for (const Mic& mic : mics) {
            if (mic.uid != passedUID && !silent(mic.uid)) return &mic;
        }
        return nullptr;
    };

    const auto chosen = std::find_if(mics.begin(), mics.end(), [&](const Mic& mic) { return mic.uid == *chosenUID; });
    if (chosen == mics.end()) {
        const Mic* other = replacement(*chosenUID);
        const Mic& used = other ? *other : systemDefault;
        return Pick{used.uid, used.name, Pick::Reason::fallback,
                    Pick::PassedOver{*chosenUID, health.knownName(*chosenUID), Pick::Why::disconnected}};
    }
    if (!silent(chosen->uid)) return Pick{chosen->uid, chosen->name, Pick::Reason::chosen, std::nullopt};
    // Every other device is silent as well: the chosen one is still the best guess.
    const Mic* other = replacement(chosen->uid);
    if (!other) return Pick{chosen->uid, chosen->name, Pick::Reason::chosen, std::nullopt};
    return Pick{other->uid, other->name, Pick::Reason::fallback,
                Pick::PassedOver{chosen->uid, chosen->name, Pick::Why::silent}};
}

std::string Pick::logLine() const {
    const std::string device = name + " (" + uid + ")";
    switch (reason) {
    case Reason::chosen: return device + ", chosen";
    case Reason::systemDefault: return device + ", system default";
    case Reason::fallback: {
        if (!passedOver) return device + ", fallback";
        const std::string why = passedOver->why == Why::silent ? "no sound" : "not connected";
        return device + " instead of " + passedOver->name + " (" + passedOver->uid + "): " + why;
    }
    }
    return device;
}

std::optional<std::pair<std::string, std::string>> fallbackText(const Pick& pick) {
    if (pick.reason != Pick::Reason::fallback || !pick.passedOver) return std::nullopt;
    std::string title = localizedFormat("Using %@", {pick.name});
    std::string body =
        pick.passedOver->why == Pick::Why::silent
            ? localizedFormat("No sound came from %@. Tovrin uses %@ for now.", {pick.passedOver->name, pick.name})
            : localizedFormat("%@ isn’t connected. Tovrin uses %@ until it is back.",
                              {pick.passedOver->name, pick.name});
    return std::pair{std::move(title), std::move(body)};
}

} // namespace tovrin::MicrophoneChoice
