#include "OrvelCore/Settings/IntegrationTokenText.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/Tasks/TaskTargetError.hpp"

namespace tovrin {

std::optional<std::string> keepCheckedToken(Keychain& keychain, const std::string& token, TaskTarget target,
                                            std::exception_ptr error, std::string_view service) {
    if (!error) {
        try {
            TaskTokens::save(keychain, token, target); // only a token its service accepted
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (!error) return std::nullopt;
    return tokenErrorMessage(error, service);
}

std::string keyringSaveMessage(const std::exception_ptr& error) {
    return localizedFormat("Couldn\u2019t save the token in the keyring: %@", {exceptionDescription(error)});
}

std::string tokenErrorMessage(const std::exception_ptr& error, std::string_view service) {
    const std::string refused = localizedFormat("%@ didn\u2019t accept the token", {service});
    try {
        if (error) std::rethrow_exception(error);
    } catch (const TaskTargetError& failure) {
        if (failure.errorCase() == TaskTargetError::Case::expired) return refused;
    } catch (const KeychainError&) {
        // The service accepted the token; saying it refused would send the user to make
        // another one for nothing.
        return keyringSaveMessage(error);
    } catch (...) {
    }
    if (auto sentence = userMessageOf(error); sentence && !sentence->empty()) return *sentence;
    return refused;
}

} // namespace tovrin
