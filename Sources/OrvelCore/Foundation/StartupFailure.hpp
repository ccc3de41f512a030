#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

// Why the application could not start. A permanent failure will not go away by starting
// again (the process then ends with exit code 0, so nothing restarts it in a loop); the
// others end with 1.
class StartupFailure final : public std::runtime_error, public UserFacingError {
public:
    enum class Case {
        unknownModel,
        warmupFailed,
        hotkeyUnavailable,
        microphoneDenied,
        noModelsRegistered,
        checksFailed
    };

    static StartupFailure unknownModel(std::string modelID);
    static StartupFailure warmupFailed(std::exception_ptr error);
    static StartupFailure hotkeyUnavailable(std::exception_ptr error);
    static StartupFailure microphoneDenied();
    static StartupFailure noModelsRegistered();
    static StartupFailure checksFailed();

    Case errorCase() const { return m_case; }
    // The model id of `unknownModel`; empty for the other cases.
    const std::string& modelID() const { return m_modelID; }
    // The error that `warmupFailed` and `hotkeyUnavailable` carry; empty for the others.
    const std::exception_ptr& underlyingError() const { return m_error; }

    // The text for the user.
    std::string message() const { return what(); }
    bool isPermanent() const;
    // 0 for a permanent failure, 1 otherwise.
    int exitCode() const { return isPermanent() ? 0 : 1; }

    std::string userMessage() const override { return message(); }

private:
    StartupFailure(Case errorCase, std::string message, std::string modelID = {}, std::exception_ptr error = {});

    Case m_case;
    std::string m_modelID;
    std::exception_ptr m_error;
};

} // namespace tovrin
