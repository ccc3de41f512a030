#include "OrvelCore/Engines/CodexFeatureSwitches.hpp"

namespace tovrin {

const std::vector<std::string>& codexFeatureSwitches() {
    static const std::vector<std::string> switches = [] {
        std::vector<std::string> made;
        for (const char* feature : {"shell_tool", "unified_exec", "apps", "browser_use", "computer_use", "plugins",
                                    "multi_agent", "memories", "image_generation"}) {
            made.emplace_back("-c");
            made.push_back(std::string("features.") + feature + "=false");
        }
        made.emplace_back("-c");
        made.emplace_back("web_search=\"disabled\"");
        return made;
    }();
    return switches;
}

} // namespace tovrin
