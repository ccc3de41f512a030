#pragma once

#include <memory>

#include "OrvelCore/Platform/Accessibility.hpp"

namespace tovrin {

// The focused element of this process's own windows, read from Qt's accessibility interfaces
// in the process itself: the accessibility bus cannot ask this process while its main thread
// waits for the answer. The widget with the keyboard focus, else the active window itself
// (which takes no text); none when no window of this process is active. The element's role
// names are the accessibility bus's, as other applications' elements give them. Main thread
// only, after the QApplication exists.
std::shared_ptr<AccessibleElement> ownFocusedElement();

} // namespace tovrin
