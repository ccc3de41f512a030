#include "Support/EnvironmentMap.hpp"

namespace tovrin {

Paths::Environment environmentOf(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        const auto it = values.find(std::string(name));
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

} // namespace tovrin
