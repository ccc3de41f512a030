#pragma once

#include "OrvelCore/Foundation/AlertPresenter.hpp"

namespace tovrin {

// Alerts as Qt message boxes: the message as the box's text, the informative text below it,
// the buttons in their order (the first is the default one), a warning or critical icon and
// the "don't ask again" check box when the alert has one. The box comes to the front and
// takes the focus before it runs its own event loop. Main thread only.
class QtAlertPresenter final : public AlertPresenter {
public:
    std::size_t present(const Alert& alert) override;
    AlertAnswer answer(const Alert& alert) override;
};

} // namespace tovrin
