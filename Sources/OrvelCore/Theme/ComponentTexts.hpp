#pragma once

#include <string>
#include <string_view>

namespace tovrin {

// The texts the shared components show, looked up in the interface's language.

// The first character of `name` upper-cased ("ana" → "A", "ßen" → "SS"); empty for none.
std::string avatarInitial(std::string_view name);
// The help of a clickable time mark: "Go to 1:05".
std::string timeMarkHelp(double seconds);
// A done check's help says what a click does; its label says what it is.
std::string doneCheckHelp(bool done);
std::string doneCheckLabel(bool done);
// The play button's accessibility label: "Play, 1:15".
std::string playButtonLabel(bool playing, double seconds);

} // namespace tovrin
