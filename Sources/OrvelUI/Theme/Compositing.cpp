#include "OrvelUI/Theme/Compositing.hpp"

namespace tovrin {

std::function<bool()>& compositingCheck() {
    static std::function<bool()> check;
    return check;
}

bool windowsComposited() {
    const auto& check = compositingCheck();
    return !check || check();
}

} // namespace tovrin
