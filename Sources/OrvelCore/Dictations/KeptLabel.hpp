#pragma once

#include <string>

#include "OrvelCore/Dictations/DictationHistory.hpp"

namespace tovrin {

// Where a dictation's words went, as its row says it: the application it was pasted into,
// "Copied", "Voice note", or why it was not pasted; two parts are joined with " · ".
std::string keptLabel(const DictationHistory::Entry& entry);

} // namespace tovrin
