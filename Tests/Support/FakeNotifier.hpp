#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Platform/Notifier.hpp"

namespace tovrin {

// A notifier that keeps what it was asked and answers at once, on the caller's thread, with
// what the test set.
class FakeNotifier final : public Notifier {
public:
    void readStatus(std::function<void(int)> completion) override {
        ++statusReads;
        completion(status);
    }
    void requestAuthorization(std::function<void(bool, Failure)> completion) override {
        ++authorizationRequests;
        completion(grant, requestFailure);
    }
    void post(const Notification& notification, std::function<void(Failure)> completion) override {
        {
            std::lock_guard lock(m_mutex);
            m_posted.push_back(notification);
        }
        completion(postFailure);
    }

    std::vector<Notification> posted() const {
        std::lock_guard lock(m_mutex);
        return m_posted;
    }
    std::vector<std::string> identifiers() const {
        std::vector<std::string> result;
        for (const auto& notification : posted())
            result.push_back(notification.identifier);
        return result;
    }

    int status = Notifier::authorized;
    bool grant = true;
    Failure requestFailure;
    Failure postFailure;
    int statusReads = 0;
    int authorizationRequests = 0;

private:
    mutable std::mutex m_mutex;
    std::vector<Notification> m_posted;
};

} // namespace tovrin
