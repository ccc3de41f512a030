#pragma once

#include <QWidget>

#include <array>

#include "OrvelCore/Account/AccountSignInButtons.hpp"
#include "OrvelCore/Foundation/Signal.hpp"

class QLabel;
class QVBoxLayout;

namespace tovrin {

class AccountStore;
class ProviderButton;

// The provider sign-in buttons over an account store: Microsoft, Google and Apple capsules
// and the status row under them, redrawn whenever the store changes. In the stable layout
// the status row has a fixed 32-pixel slot, so the view keeps one height in every state.
class AccountSignInButtonsView : public QWidget {
    Q_OBJECT
public:
    AccountSignInButtonsView(AccountStore& account, bool stableLayout, QWidget* parent);

private:
    void update();

    AccountStore& m_account;
    bool m_stableLayout;
    std::array<ProviderButton*, 3> m_buttons{};
    QWidget* m_buttonGroup = nullptr;
    QWidget* m_statusSlot = nullptr;
    QWidget* m_status = nullptr;
    Connection m_observation;
};

} // namespace tovrin
