#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

// The "language" section of settings.json: the language to transcribe in (absent:
// automatic) and the languages the user speaks.
struct LanguageSettings {
    std::optional<std::string> code;
    std::optional<std::vector<std::string>> spoken;

    static LanguageSettings fromJson(const Json& object) {
        LanguageSettings settings;
        json::read(object, "code", settings.code);
        json::read(object, "spoken", settings.spoken);
        return settings;
    }
    Json toJson() const {
        Json object = Json::object();
        if (code) object["code"] = *code;
        if (spoken) object["spoken"] = *spoken;
        return object;
    }
    bool operator==(const LanguageSettings&) const = default;
};

} // namespace tovrin
