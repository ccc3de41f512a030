#include "OrvelCore/Recording/StopReason.hpp"

namespace tovrin {

std::string StopReason::text() const {
    if (const auto* missing = as<Missing>())
        return "no " + std::string(CaptureWatchdog::text(missing->missing)) + " arrived";
    if (const auto* stopped = as<CaptureStopped>()) return "capture stopped: " + stopped->detail;
    if (const auto* closed = as<Closed>()) return closed->source + " closed";
    if (is<User>()) return "by the user";
    return "quitting";
}

} // namespace tovrin
