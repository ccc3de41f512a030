#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// A document, or one of its values, did not have the shape its record needs. The message
// names the key that was wrong.
class DecodingError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Tolerant decoding of records: a missing key (or null) keeps the field's default, a key
// of the wrong type fails. Integers accept whole floating-point numbers, as the decoders of
// the files we read always have; nothing else is converted.
namespace json {

template <class T>
struct Decoder;

template <class T>
T decode(const Json& value, std::string_view key = {});

inline std::string describe(std::string_view key, std::string_view expected) {
    std::string text = "expected ";
    text += expected;
    if (!key.empty()) {
        text += " for \"";
        text += key;
        text += "\"";
    }
    return text;
}

template <>
struct Decoder<bool> {
    static bool decode(const Json& value, std::string_view key) {
        if (!value.is_boolean()) throw DecodingError(describe(key, "a Boolean"));
        return value.get<bool>();
    }
};

template <>
struct Decoder<std::string> {
    static std::string decode(const Json& value, std::string_view key) {
        if (!value.is_string()) throw DecodingError(describe(key, "a string"));
        return value.get<std::string>();
    }
};

template <>
struct Decoder<double> {
    static double decode(const Json& value, std::string_view key) {
        if (!value.is_number()) throw DecodingError(describe(key, "a number"));
        return value.get<double>();
    }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Decoder<T> {
    static T decode(const Json& value, std::string_view key) {
        if (value.is_number_integer() || value.is_number_unsigned()) {
            if (value.is_number_unsigned()) {
                const auto number = value.get<std::uint64_t>();
                if (number <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(number);
            } else {
                const auto number = value.get<std::int64_t>();
                if (std::cmp_greater_equal(number, std::numeric_limits<T>::min()) &&
                    std::cmp_less_equal(number, std::numeric_limits<T>::max())) {
                    return static_cast<T>(number);
                }
            }
            throw DecodingError(describe(key, "an integer in range"));
        }
        if (value.is_number_float()) {
            // T's highest value may have no double of its own (2^63 - 1 reads as 2^63): the
            // bound is the power of two just above it, which always has.
            const double number = value.get<double>();
            const double above = std::ldexp(1.0, std::numeric_limits<T>::digits);
            if (std::isfinite(number) && number == std::trunc(number) &&
                number >= static_cast<double>(std::numeric_limits<T>::min()) && number < above) {
                return static_cast<T>(number);
            }
        }
        throw DecodingError(describe(key, "an integer"));
    }
};

template <>
struct Decoder<Json> {
    static Json decode(const Json& value, std::string_view) { return value; }
};

template <class T>
struct Decoder<std::vector<T>> {
    static std::vector<T> decode(const Json& value, std::string_view key) {
        if (!value.is_array()) throw DecodingError(describe(key, "a list"));
        std::vector<T> result;
        result.reserve(value.size());
        for (const Json& element : value)
            result.push_back(json::decode<T>(element, key));
        return result;
    }
};

template <class T>
struct Decoder<std::map<std::string, T>> {
    static std::map<std::string, T> decode(const Json& value, std::string_view key) {
        if (!value.is_object()) throw DecodingError(describe(key, "an object"));
        std::map<std::string, T> result;
        for (auto it = value.begin(); it != value.end(); ++it)
            result.emplace(it.key(), json::decode<T>(it.value(), it.key()));
        return result;
    }
};

// Records supply `static T fromJson(const Json&)`.
template <class T>
requires requires(const Json& value) {
    { T::fromJson(value) } -> std::same_as<T>;
}
struct Decoder<T> {
    static T decode(const Json& value, std::string_view key) {
        if (!value.is_object()) throw DecodingError(describe(key, "an object"));
        return T::fromJson(value);
    }
};

// Enumerations with stored texts: any text that is not one of them fails.
template <class T>
requires std::is_enum_v<T> && requires {
    RawValues<T>::cases;
}
struct Decoder<T> {
    static T decode(const Json& value, std::string_view key) {
        if (value.is_string()) {
            if (auto result = fromRawValue<T>(value.get_ref<const std::string&>())) return *result;
        }
        throw DecodingError(describe(key, "one of: " + joinedRawValues<T>()));
    }
};

template <class T>
T decode(const Json& value, std::string_view key) {
    return Decoder<T>::decode(value, key);
}

// Reads `key` of `object` into `field` when it is present and not null.
template <class T>
void read(const Json& object, std::string_view key, T& field) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return;
    field = json::decode<T>(*it, key);
}

template <class T>
void read(const Json& object, std::string_view key, std::optional<T>& field) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        field.reset();
        return;
    }
    field = json::decode<T>(*it, key);
}

// The members of `object` whose keys are not in `known`: what a newer version or the user
// wrote, carried through a save unchanged.
Json unknownMembers(const Json& object, std::initializer_list<std::string_view> known);

// Adds every member of `extra` to `object` that `object` does not have yet.
void mergeMissing(Json& object, const Json& extra);

// Why a document was refused, for a log line: `error`'s message without the bytes a syntax
// error quotes from the document itself (they may be a piece of a title or a teammate's text).
std::string reasonWithoutQuote(const std::exception& error);

// Parses a whole document; throws DecodingError naming the parser's complaint, or the nesting
// or the number of values past what `limits` allow (JsonParsing.hpp).
Json parse(std::string_view text, ParseLimits limits = {});

} // namespace json
} // namespace tovrin
