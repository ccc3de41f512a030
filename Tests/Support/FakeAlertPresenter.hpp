#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/AlertPresenter.hpp"

namespace tovrin {

// Keeps every alert it is shown and answers with the scripted replies in order, by button
// title; once the script runs out it answers with the first button, unticked. `whileOpen`
// runs inside the next alert, the way other main-thread work runs while a modal alert is open.
class FakeAlertPresenter final : public AlertPresenter {
public:
    struct Reply {
        std::string button; // a title the alert does not offer answers with none of its buttons
        bool suppressed = false;
    };

    std::size_t present(const Alert& alert) override { return answer(alert).button; }

    AlertAnswer answer(const Alert& alert) override {
        shown.push_back(alert);
        if (whileOpen) {
            auto task = std::move(whileOpen);
            whileOpen = nullptr;
            task();
        }
        if (replies.empty()) return {};
        const Reply reply = replies.front();
        replies.pop_front();
        std::size_t index = 0;
        while (index < alert.buttons.size() && alert.buttons[index] != reply.button)
            ++index;
        return {index, reply.suppressed};
    }

    void reply(std::string button, bool suppressed = false) { replies.push_back({std::move(button), suppressed}); }

    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const auto& alert : shown)
            result.push_back(alert.title);
        return result;
    }

    std::vector<Alert> shown;
    std::deque<Reply> replies;
    std::function<void()> whileOpen;
};

} // namespace tovrin
