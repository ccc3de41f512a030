#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// The speech engine that runs a catalogue model.
enum class Engine { whisper, parakeet };

template <>
struct RawValues<Engine> {
    static constexpr std::array cases{std::pair{Engine::whisper, std::string_view("whisper")},
                                      std::pair{Engine::parakeet, std::string_view("parakeet")}};
};

// One entry of the speech-model catalogue.
struct TranscriptionModel {
    std::string id;          // stable id: settings, recordings and the command line use it
    std::string displayName; // the name shown to people
    Engine engine = Engine::whisper;
    std::optional<std::string> engineID; // the variant's folder and repository name; none: cannot be loaded
    int sizeMB = 0;                      // approximate download size
    std::vector<std::string> languages;  // codes, or the single entry "multi" for every language
    bool recommended = false;

    // True when `languages` holds "multi" or more than one entry.
    bool isMultilingual() const;
    // Every code of the engine's table for "multi", else the listed codes as written.
    std::set<std::string> supportedLanguages() const;

    // Every key but "engineID" is required; throws DecodingError.
    static TranscriptionModel fromJson(const Json& object);
    // The keys in field order; "engineID" only when present.
    OrderedJson toJson() const;

    bool operator==(const TranscriptionModel&) const = default;
};

} // namespace tovrin
