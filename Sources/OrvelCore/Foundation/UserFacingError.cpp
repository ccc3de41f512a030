#include "OrvelCore/Foundation/UserFacingError.hpp"

#include <stdexcept>

namespace tovrin {

std::optional<std::string> userMessageOf(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const UserFacingError& userFacing) {
        auto message = userFacing.userMessage();
        if (message.empty()) return std::nullopt;
        return message;
    } catch (...) {
        return std::nullopt;
    }
}

std::string describeError(const std::exception_ptr& error) {
    if (auto message = userMessageOf(error)) return *message;
    return exceptionDescription(error);
}

std::string exceptionDescription(const std::exception_ptr& error) {
    if (!error) return "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace tovrin
