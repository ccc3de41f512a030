#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tovrin {

using Json = nlohmann::json;                // objects keep their keys sorted
using OrderedJson = nlohmann::ordered_json; // objects keep their keys in insertion order

// How a JSON document is written. The same value always gives the same bytes: strings are
// UTF-8 (invalid sequences become U+FFFD), only the characters JSON requires are escaped
// (plus "/" when `escapeSlashes`), numbers take their shortest exact form and a whole
// floating-point number is written without a fraction ("2", not "2.0").
struct JsonFormat {
    enum class Layout { compact, pretty };
    Layout layout = Layout::compact; // pretty: two-space indent, "key" : value
    bool sortedKeys = false;         // sort object keys by their bytes (always so for `Json`)
    bool escapeSlashes = true;       // write "/" as "\/"
    bool trailingNewline = false;

    // settings.json and the other files people edit by hand.
    static JsonFormat editableFile() { return {Layout::pretty, true, false, true}; }
    // recording.json and other records the program alone writes.
    static JsonFormat recordFile() { return {Layout::pretty, true, true, false}; }
    // Compact, keys in their given order, slashes escaped: request bodies and wire messages.
    static JsonFormat compact() { return {}; }
};

// Throws JsonError for a value JSON cannot hold (a NaN or infinite number, binary data).
std::string writeJson(const Json& value, const JsonFormat& format);
std::string writeJson(const OrderedJson& value, const JsonFormat& format);

class JsonError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tovrin
