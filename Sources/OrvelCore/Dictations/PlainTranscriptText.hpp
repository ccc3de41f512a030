#pragma once

#include <string>
#include <string_view>

namespace tovrin {

// The plain text of a transcript's Markdown: a leading title line that begins with "# " is
// dropped, and so is the time stamp from "**[" to "]** " at the start of each line; the
// lines are joined with line feeds and the result trimmed.
std::string plainTranscriptText(std::string_view markdown);

} // namespace tovrin
