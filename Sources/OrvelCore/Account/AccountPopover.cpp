#include "OrvelCore/Account/AccountPopover.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

Signal<>& openAccountSettingsRequests() {
    static Signal<> requests;
    return requests;
}

AccountPopover::AccountPopover(AccountMenu menu, Operations operations, std::function<void()> close)
    : m_menu(std::move(menu))
    , m_operations(std::move(operations))
    , m_close(std::move(close))
    , m_self(std::make_shared<AccountPopover*>(this)) {}

AccountPopover::~AccountPopover() {
    *m_self = nullptr;
}

std::string AccountPopover::title() const {
    if (m_menu.teamName) return *m_menu.teamName;
    return localized(m_menu.storage == AccountMenu::Storage::none ? "Just you" : "Team");
}

std::vector<AccountPopover::Row> AccountPopover::rows() const {
    std::vector<Row> rows{{"Tovrin Account…", "person.crop.circle", std::nullopt, Action::accountSettings}};
    if (m_menu.showsManage)
        rows.push_back({"Manage Team…", "person.2", std::nullopt, Action::manageTeam});
    else if (m_menu.showsJoin)
        rows.push_back({"Join a Team…", "person.badge.plus", std::nullopt, Action::joinTeam});
    if (m_menu.showsPlans) rows.push_back({"Plan and Billing…", "creditcard", std::nullopt, Action::plans});
    rows.push_back({"Settings…", "gearshape", ',', Action::settings});
    return rows;
}

void AccountPopover::appeared() {
    if (m_menu.storage != AccountMenu::Storage::hosted) return;
    if (!m_operations.onCountMembers) {
        m_members.reset();
        changed.emit();
        return;
    }
    m_operations.onCountMembers([self = m_self](std::optional<int> count) {
        AccountPopover* popover = *self;
        if (!popover) return;
        popover->m_members = count;
        popover->changed.emit();
    });
}

void AccountPopover::invite() {
    if (m_inviting || m_menu.invite != AccountMenu::Invite::copyLink) return;
    m_inviting = true;
    changed.emit();
    if (!m_operations.onInvite) {
        m_inviteNote.reset();
        m_inviting = false;
        changed.emit();
        return;
    }
    m_operations.onInvite([self = m_self](std::optional<std::string> note) {
        AccountPopover* popover = *self;
        if (!popover) return;
        popover->m_inviteNote = std::move(note);
        popover->m_inviting = false;
        popover->changed.emit();
    });
}

void AccountPopover::activate(Action action) {
    // The operation may open a window or tear down whoever shows the popover: copy it
    // before closing, and touch nothing of this object afterwards.
    std::function<void()> operation;
    switch (action) {
    case Action::accountSettings: operation = [] { openAccountSettingsRequests().emit(); }; break;
    case Action::manageTeam:
    case Action::joinTeam: operation = m_operations.onManageTeam; break;
    case Action::plans: operation = m_operations.onOpenPlans; break;
    case Action::settings: operation = m_operations.onOpenSettings; break;
    }
    const auto close = m_close;
    if (close) close();
    if (operation) operation();
}

bool AccountPopover::handleShortcut(char key) {
    for (const Row& row : rows()) {
        if (row.shortcut != key) continue;
        activate(row.action);
        return true;
    }
    return false;
}

} // namespace tovrin
