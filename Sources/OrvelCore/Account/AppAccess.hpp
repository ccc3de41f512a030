#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tovrin {

// Whether the account lets this run capture. Outside the application (a command) capture is
// always allowed; in the application it needs a signed-in account and no capture waiting to
// be finalised. Main thread only.
class AppAccess {
public:
    virtual ~AppAccess() = default;

    virtual bool allowsCapture() const = 0;

    // Answers as `allowsCapture`; when access is missing it first refreshes the account
    // access and shows the sign-in window.
    virtual bool requestAccess() = 0;

    // The signed-in user's e-mail address, when a user is loaded.
    virtual std::optional<std::string> userEmail() const = 0;

    // The controller's two hooks: one awaited when access ends (the capture is finished
    // before the completion runs), one called when access is ready again.
    virtual void install(std::function<void(std::function<void()> done)> accessEnded,
                         std::function<void()> accessReturned) = 0;
};

// The access of a build whose hosted service is not configured, and of command-line runs:
// the gate is open.
class OpenAppAccess final : public AppAccess {
public:
    bool allowsCapture() const override { return true; }
    bool requestAccess() override { return true; }
    std::optional<std::string> userEmail() const override { return std::nullopt; }
    void install(std::function<void(std::function<void()>)> accessEnded,
                 std::function<void()> accessReturned) override {
        onAccessEnded = std::move(accessEnded);
        onAccessReturned = std::move(accessReturned);
    }

    std::function<void(std::function<void()>)> onAccessEnded;
    std::function<void()> onAccessReturned;
};

} // namespace tovrin
