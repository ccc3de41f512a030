#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "OrvelCore/Account/AccountPopover.hpp"

class QVBoxLayout;

namespace tovrin {

class RecordingsModel;

// The account popover of the recordings window: who the user is in which team, the invite
// link for an owner of a hosted workspace, and the rows to the account settings, the team,
// the plan page and the settings. 280 wide; Ctrl+, runs "Settings…" while it is shown.
class AccountPopoverView : public QWidget {
    Q_OBJECT
public:
    // The operations are read from `model` when a row or the invite runs.
    AccountPopoverView(RecordingsModel& model, AccountMenu menu, std::function<void()> close, QWidget* parent);
    AccountPopoverView(AccountMenu menu, AccountPopover::Operations operations, std::function<void()> close,
                       QWidget* parent);
    ~AccountPopoverView() override;

    AccountPopover& popover() { return *m_popover; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    std::unique_ptr<AccountPopover> m_popover;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    bool m_appeared = false;
    Connection m_observation;
};

} // namespace tovrin
