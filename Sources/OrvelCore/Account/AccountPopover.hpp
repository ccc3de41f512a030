#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Account/AccountMenu.hpp"
#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// Raised by the popover's "Tovrin Account…" row; the settings window answers it by showing
// itself on its Account tab. One for the process, main thread only.
Signal<>& openAccountSettingsRequests();

// What the account popover of the recordings window shows and does: the header (who, in
// which team), the invite area, the rows and their actions. The recordings window's model
// supplies the operations; any of them may be missing, in which case its row only closes
// the popover. Main thread only.
class AccountPopover {
public:
    // The recordings window's operations the popover runs.
    struct Operations {
        std::function<void(std::function<void(std::optional<std::string>)>)> onInvite;
        std::function<void(std::function<void(std::optional<int>)>)> onCountMembers;
        std::function<void()> onManageTeam;
        std::function<void()> onOpenPlans;
        std::function<void()> onOpenSettings;
    };

    enum class Action { accountSettings, manageTeam, joinTeam, plans, settings };
    struct Row {
        std::string title; // an English key, looked up when drawn
        std::string icon;  // a symbol name
        std::optional<char> shortcut;
        Action action;
        bool operator==(const Row&) const = default;
    };

    AccountPopover(AccountMenu menu, Operations operations, std::function<void()> close);
    ~AccountPopover();
    AccountPopover(const AccountPopover&) = delete;
    AccountPopover& operator=(const AccountPopover&) = delete;

    const AccountMenu& menu() const { return m_menu; }
    // The workspace name, else "Just you" without team storage and "Team" with it; localised.
    std::string title() const;
    std::optional<std::string> subtitle() const { return m_menu.subtitle(m_members); }
    std::vector<Row> rows() const;

    std::optional<int> members() const { return m_members; }
    bool inviting() const { return m_inviting; }
    const std::optional<std::string>& inviteNote() const { return m_inviteNote; }

    // Once, when the popover is shown: asks for the member count of a hosted workspace.
    void appeared();
    // The invite button; nothing while a request runs.
    void invite();
    // Closes the popover, then runs the row's operation when the model holds one.
    void activate(Action action);
    // Ctrl with `key`: runs the row with that shortcut. False when no row has it.
    bool handleShortcut(char key);

    Signal<> changed;

private:
    AccountMenu m_menu;
    Operations m_operations;
    std::function<void()> m_close;
    std::optional<int> m_members;
    bool m_inviting = false;
    std::optional<std::string> m_inviteNote;
    // Replies that arrive after the popover is gone are dropped.
    std::shared_ptr<AccountPopover*> m_self;
};

} // namespace tovrin
