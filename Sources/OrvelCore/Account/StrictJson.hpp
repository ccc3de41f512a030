#pragma once

#include <string>
#include <string_view>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin::strictJson {

// The account service's bodies are read strictly: a key that is missing, null or of another
// type fails the whole body, so that no half-read record is ever published.
template <class T>
T required(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end()) throw DecodingError("missing \"" + std::string(key) + "\"");
    if (it->is_null()) throw DecodingError("null \"" + std::string(key) + "\"");
    return json::decode<T>(*it, key);
}

inline const Json& requiredObject(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end()) throw DecodingError("missing \"" + std::string(key) + "\"");
    if (!it->is_object()) throw DecodingError(json::describe(key, "an object"));
    return *it;
}

inline void expectObject(const Json& value, std::string_view what) {
    if (!value.is_object()) throw DecodingError("expected an object for the " + std::string(what));
}

} // namespace tovrin::strictJson
