#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tovrin {

// The desktop's notifications (on Linux the org.freedesktop.Notifications service). Each
// notification is posted under an identifier of the program's choosing; a newer one under
// the same identifier takes the place of the one shown before.
//
// Threading: every member may be called from any thread and returns at once; completions
// run later on an unspecified thread, exactly once each.
class Notifier {
public:
    // Whether notifications reach the user, in the values of the platform's own scale:
    // 0 nobody asked yet, 1 refused, 2 allowed, 3 allowed quietly, 4 allowed for now.
    enum Status : int { notDetermined = 0, denied = 1, authorized = 2, provisional = 3, ephemeral = 4 };

    struct Notification {
        std::string title;
        std::string body;
        std::string identifier;
        bool operator==(const Notification&) const = default;
    };

    // A failure as the service reported it; none on success.
    using Failure = std::optional<std::string>;

    virtual ~Notifier() = default;

    virtual void readStatus(std::function<void(int status)> completion) = 0;

    // Asks the user to allow alerts and sounds where the platform asks; answers whether they are.
    virtual void requestAuthorization(std::function<void(bool granted, Failure failure)> completion) = 0;

    // Shows the notification at once, with the default sound.
    virtual void post(const Notification& notification, std::function<void(Failure failure)> completion) = 0;
};

} // namespace tovrin
