#pragma once

#include <string>

#include "OrvelUI/Theme/ThemeControls.hpp"

namespace tovrin {

// The line under notes and answers naming who wrote them: "Written by <author>", selectable.
class WrittenBy final : public ThemeText {
public:
    WrittenBy(const std::string& author, QWidget* parent = nullptr);
};

} // namespace tovrin
