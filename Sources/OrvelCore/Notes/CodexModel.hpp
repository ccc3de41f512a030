#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Foundation/Json.hpp"

namespace tovrin {

// One Codex model the user can pick in the settings, read from the installed tool's own
// catalogue (`codex debug models`); its identity in lists is its slug.
struct CodexModel {
    std::string slug;
    std::string name;                         // the display name, or the slug
    std::vector<std::string> efforts;         // supported reasoning efforts, without "ultra"
    std::optional<std::string> defaultEffort; // the catalogue's default, copied unchanged

    bool operator==(const CodexModel&) const = default;

    // The listed models of a catalogue reply, by priority (smallest first; none counts as the
    // largest; ties keep their order). Any malformed part makes the whole list empty.
    static std::vector<CodexModel> parseCatalog(std::string_view bytes);

    // One model from one catalogue entry; throws DecodingError for a malformed entry.
    static CodexModel fromEntry(const Json& entry);

    // Asks the codex tool for its catalogue ("debug", "models", as an engine probe) and parses
    // the reply whatever the exit status; the completion runs on the main queue.
    static void fetchCatalog(const EngineHost& host, const std::filesystem::path& executable,
                             std::function<void(std::vector<CodexModel>)> completion);
};

} // namespace tovrin
