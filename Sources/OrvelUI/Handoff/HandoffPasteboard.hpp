#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "OrvelCore/Handoff/HandoffTexts.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"

namespace tovrin::Handoff {

// The one clipboard item of notes copied for an e-mail: the HTML, the same HTML as rich text
// (left out when it gives no RTF) and the plain text, in that order.
PasteboardSnapshot emailItem(const std::string& text, const std::string& html);

// Replaces what the clipboard holds with the e-mail item.
void copyEmailText(Pasteboard& pasteboard, const std::string& text, const std::string& html);

// The clipboard item of card files for pasting into a web page or a file manager: their
// addresses as a URI list and as the file managers' copied files, their paths as text, and
// for a single readable card its picture too.
PasteboardSnapshot cardFilesItem(const std::vector<std::filesystem::path>& files);

} // namespace tovrin::Handoff
