#pragma once

#include <string>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

// The "cleanup" section of settings.json: whether dictated text goes through the Codex
// clean-up, and with which model.
struct CleanupSettings {
    enum class Mode { literal, codex };

    Mode mode = Mode::literal;
    std::string model = "gpt-5.6-luna";

    static CleanupSettings fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const CleanupSettings&) const = default;
};

template <>
struct RawValues<CleanupSettings::Mode> {
    static constexpr std::array cases{
        std::pair{CleanupSettings::Mode::literal, std::string_view("literal")},
        std::pair{CleanupSettings::Mode::codex, std::string_view("codex")},
    };
};

inline CleanupSettings CleanupSettings::fromJson(const Json& object) {
    CleanupSettings settings;
    json::read(object, "mode", settings.mode);
    json::read(object, "model", settings.model);
    return settings;
}

inline Json CleanupSettings::toJson() const {
    return {{"mode", rawValue(mode)}, {"model", model}};
}

} // namespace tovrin
