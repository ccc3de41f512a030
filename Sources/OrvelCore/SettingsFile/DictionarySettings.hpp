#pragma once

#include <map>
#include <string>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

// The "dictionary" section of settings.json: an example sentence per language code, given to
// the transcriber as context.
struct DictionarySettings {
    std::map<std::string, std::string> examples;

    static DictionarySettings fromJson(const Json& object) {
        DictionarySettings settings;
        json::read(object, "examples", settings.examples);
        return settings;
    }
    Json toJson() const { return {{"examples", examples}}; }
    bool operator==(const DictionarySettings&) const = default;
};

} // namespace tovrin
