#pragma once

#include <QWidget>

#include "OrvelCore/Foundation/Signal.hpp"

class QVBoxLayout;

namespace tovrin {

class AccountStore;
class AlertPresenter;

// The Account tab of the settings: the signed-in user with "Sign Out" (asked first through
// the alert presenter), or the sign-in buttons; the last failure with "Try Again"; the
// included AI's state and today's requests. It refreshes the account each time it is shown.
class AccountSettingsView : public QWidget {
    Q_OBJECT
public:
    AccountSettingsView(AccountStore& account, AlertPresenter* alerts, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void confirmSignOut();

    AccountStore& m_account;
    AlertPresenter* m_alerts;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    Connection m_observation;
};

} // namespace tovrin
