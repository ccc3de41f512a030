#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tovrin {

// A modal message with buttons. The first button is the default one.
struct Alert {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
};

// Shows alerts on behalf of code that has no view of its own (start-up failures). The
// application installs one backed by its toolkit; a command-line run has none.
// Main thread only; `present` returns when the alert is dismissed.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // Returns the index of the button that dismissed the alert.
    virtual std::size_t present(const Alert& alert) = 0;
};

} // namespace tovrin
