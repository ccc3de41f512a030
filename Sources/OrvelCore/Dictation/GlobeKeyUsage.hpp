#pragma once

#include <string>

namespace tovrin {

// What the desktop does by itself when the fn (globe) key is pressed. Linux desktops give
// that key no function of their own, so the answer is always `doNothing` and no notice or
// settings pane is needed; the other cases keep the texts for a desktop that does.
enum class GlobeKeyUsage { doNothing, inputSource, emoji, appleDictation, systemDefault };

namespace GlobeKeyUsages {

GlobeKeyUsage current();

// Empty for `doNothing`; otherwise the case's sentence and how to turn it off (localised).
std::string notice(GlobeKeyUsage usage);

// Opens the desktop's keyboard settings; there is no such pane for this key on Linux, so it
// does nothing.
void openKeyboardSettings();

} // namespace GlobeKeyUsages
} // namespace tovrin
