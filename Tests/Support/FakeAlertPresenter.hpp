#pragma once

#include <vector>

#include "OrvelCore/Platform/AlertPresenter.hpp"

namespace tovrin {

// Answers every alert with `answer` and keeps what was shown.
class FakeAlertPresenter final : public AlertPresenter {
public:
    std::size_t present(const Alert& alert) override {
        shown.push_back(alert);
        return answer;
    }

    std::size_t answer = 0;
    std::vector<Alert> shown;
};

} // namespace tovrin
