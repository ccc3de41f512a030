#include "OrvelCore/Notes/CodexModel.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Notes/EngineStatus.hpp"

namespace tovrin {
namespace {

template <class T>
T required(const Json& object, std::string_view key) {
    if (!object.is_object()) throw DecodingError(json::describe(key, "an object holding it"));
    const auto it = object.find(key);
    if (it == object.end()) throw DecodingError("missing \"" + std::string(key) + "\"");
    return json::decode<T>(*it, key);
}

template <class T>
std::optional<T> optionalMember(const Json& object, std::string_view key) {
    std::optional<T> value;
    json::read(object, key, value);
    return value;
}

} // namespace

CodexModel CodexModel::fromEntry(const Json& entry) {
    CodexModel model;
    model.slug = required<std::string>(entry, "slug");
    // The name is shown in the settings window: no direction control or hidden character of
    // its own acts there. The slug is what the tool is given back, as it was.
    model.name = Unicode::withoutHiddenCharacters(optionalMember<std::string>(entry, "display_name").value_or(model.slug));
    if (const auto levels = optionalMember<Json>(entry, "supported_reasoning_levels")) {
        if (!levels->is_array()) throw DecodingError(json::describe("supported_reasoning_levels", "a list"));
        for (const Json& level : *levels) {
            auto effort = required<std::string>(level, "effort");
            if (effort != "ultra") model.efforts.push_back(std::move(effort));
        }
    }
    model.defaultEffort = optionalMember<std::string>(entry, "default_reasoning_level");
    return model;
}

std::vector<CodexModel> CodexModel::parseCatalog(std::string_view bytes) {
    struct Listed {
        std::int64_t priority;
        CodexModel model;
    };
    try {
        const Json catalog = json::parse(bytes);
        const auto entries = required<std::vector<Json>>(catalog, "models");
        std::vector<Listed> listed;
        for (const Json& entry : entries) {
            // Every entry must decode, hidden or not: one bad entry spoils the reply.
            CodexModel model = fromEntry(entry);
            const auto visibility = optionalMember<std::string>(entry, "visibility");
            const auto priority = optionalMember<std::int64_t>(entry, "priority");
            if (visibility && *visibility != "list") continue;
            listed.push_back({priority.value_or(std::numeric_limits<std::int64_t>::max()), std::move(model)});
        }
        std::stable_sort(listed.begin(), listed.end(),
                         [](const Listed& left, const Listed& right) { return left.priority < right.priority; });
        std::vector<CodexModel> models;
        for (Listed& entry : listed)
            models.push_back(std::move(entry.model));
        return models;
    } catch (const DecodingError&) {
        return {};
    }
}

void CodexModel::fetchCatalog(const EngineHost& host, const std::filesystem::path& executable,
                              std::function<void(std::vector<CodexModel>)> completion) {
    EngineStatus::runTool(
        host, executable, {"debug", "models"}, SummaryEngine::codex,
        [completion = std::move(completion)](CLIProcess::Result probed) { completion(parseCatalog(probed.output)); });
}

} // namespace tovrin
