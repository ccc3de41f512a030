#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// A modal message with buttons. The first button is the default one.
struct Alert {
    // How alarming the alert looks: a warning for notices and questions, critical for what
    // stops the program from working.
    enum class Style { warning, critical };

    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    Style style = Style::warning;
    std::optional<std::string> suppression; // the title of a "don't ask again" check box, when there is one
};

// Which button dismissed an alert, and whether its check box was ticked.
struct AlertAnswer {
    std::size_t button = 0;
    bool suppressed = false;
};

// Shows alerts on behalf of code that has no view of its own (start-up failures, the
// recording controller). The application installs one backed by its toolkit, which brings
// the application to the front first; a command-line run has none.
// Main thread only; `present` returns when the alert is dismissed. While it is open the
// toolkit's event loop runs nested, so other main-thread work may happen meanwhile: callers
// look at their state again afterwards.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // Returns the index of the button that dismissed the alert.
    virtual std::size_t present(const Alert& alert) = 0;

    // The same, with the state of the alert's check box. A presenter without check boxes
    // answers it unticked.
    virtual AlertAnswer answer(const Alert& alert) { return {present(alert), false}; }
};

} // namespace tovrin
