#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tovrin {

// The areas of the application logic, lowest first, as an order file lists them: one name a
// line; blank lines and lines starting with '#' are skipped.
std::vector<std::string> readAreaOrder(const std::filesystem::path& orderFile);

// What breaks the layering of a source tree laid out as Sources/ is (OrvelCore/<Area>/,
// OrvelUI/, Platform/, orvel/, Whisper/), one sentence each, sorted, naming the files:
// - an OrvelCore area that includes an area above it in `order`, or two areas that include
//   each other (said once, as a pair, with a file of each side);
// - an OrvelCore area, or a file outside every area, that `order` does not list;
// - an OrvelCore file that includes a Qt or desktop-platform header, or a project header other
//   than OrvelCore's and Whisper's (OrvelUI, orvel, Platform/Linux, or a path relative to the
//   file, which would hide its area);
// - the speech engine including any other part of the product, the Linux layers including the
//   views or the command table, the views including the command table;
// - an area listed twice in `order`.
std::vector<std::string> layeringProblems(const std::filesystem::path& sources,
                                          const std::vector<std::string>& order);

} // namespace tovrin
