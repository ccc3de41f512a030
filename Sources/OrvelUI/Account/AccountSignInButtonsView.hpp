#pragma once

#include <QPointer>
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
// the status row has a fixed 32-pixel slot, so the view keeps one height in every state; a
// longer text runs on below the view, over what the parent shows there, rather than being cut.
class AccountSignInButtonsView : public QWidget {
    Q_OBJECT
public:
    AccountSignInButtonsView(AccountStore& account, bool stableLayout, QWidget* parent);
    ~AccountSignInButtonsView() override;

    // The status row shown (none when empty); for tests.
    QWidget* statusRow() const { return m_status; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void update();
    // Stable layout: lays the status row over the slot, in the parent, as tall as its text.
    void placeStatus();

    AccountStore& m_account;
    bool m_stableLayout;
    std::array<ProviderButton*, 3> m_buttons{};
    QWidget* m_buttonGroup = nullptr;
    QWidget* m_statusSlot = nullptr;
    QPointer<QWidget> m_status;
    Connection m_observation;
};

} // namespace tovrin
