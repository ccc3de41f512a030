#pragma once

#include "OrvelCore/Platform/AlertPresenter.hpp"

namespace tovrin {

// Alerts as modal Qt message boxes, brought to the front; the buttons in their order, the
// first the default one. Main thread only, with a QApplication.
class QtAlertPresenter final : public AlertPresenter {
public:
    std::size_t present(const Alert& alert) override;
};

} // namespace tovrin
