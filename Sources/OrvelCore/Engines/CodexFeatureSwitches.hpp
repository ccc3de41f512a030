#pragma once

#include <string>
#include <vector>

namespace tovrin {

// The 20 arguments every one-shot `codex exec` run is given: "-c" and "features.<name>=false"
// for each feature the notes engines never use, then "-c" and web_search="disabled".
const std::vector<std::string>& codexFeatureSwitches();

} // namespace tovrin
