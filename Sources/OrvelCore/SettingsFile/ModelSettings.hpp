#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

// The "model" section of settings.json: the catalogue id of the dictation model; absent
// means the recommended model.
struct ModelSettings {
    std::optional<std::string> id;

    static ModelSettings fromJson(const Json& object) {
        ModelSettings settings;
        json::read(object, "id", settings.id);
        return settings;
    }
    Json toJson() const {
        Json object = Json::object();
        if (id) object["id"] = *id;
        return object;
    }
    bool operator==(const ModelSettings&) const = default;
};

} // namespace tovrin
