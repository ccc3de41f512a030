#include "OrvelCore/App/DaemonModelChoice.hpp"

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"

namespace tovrin {

std::optional<std::string> chooseDaemonModelID(const std::optional<std::string>& option,
                                               const std::optional<std::string>& saved) {
    if (option) return option;
    if (!saved) return std::nullopt;
    if (ModelRegistry::find(*saved)) return saved;
    Log::warning("settings.json: unknown model \"" + *saved + "\"; using the recommended model");
    return std::nullopt;
}

} // namespace tovrin
