#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"
#include "OrvelCore/Team/HttpSession.hpp"

namespace tovrin {

// What the join-a-team window shows: the join form (an invite link and a name), or, inside
// a workspace and without a link, the member view (copy an invite, leave). Which of the two
// is fixed when the form is made. Plain state and rules; the window draws it. Main thread.
class JoinTeamForm {
public:
    // Each completes with a text to show (a failure, or the invite's note), or none.
    struct Actions {
        std::function<void(const std::string& code, const std::string& name,
                           std::function<void(std::optional<std::string> failure)>)>
            join;
        std::function<void(std::function<void(std::optional<std::string> failure)>)> leave;
        std::function<void(std::function<void(std::optional<std::string> note)>)> invite;
    };

    JoinTeamForm(TeamSettings team, std::string link, const std::optional<std::string>& accountFullName,
                 Actions actions);

    const TeamSettings team;
    std::string link;
    std::string name;
    bool working = false;
    std::optional<std::string> failure;
    std::optional<std::string> inviteNote;

    bool isMemberView() const { return m_memberView; }
    std::string service() const { return team.serviceURL(); }
    std::optional<std::string> code() const;

    // Member view.
    std::string heading() const;     // "Estás en …"
    std::string sharingLine() const; // "Compartes como …"
    bool showsInvite() const { return team.role == "owner"; }

    // Join form.
    static constexpr const char* explanation =
        "Pega el enlace que te ha enviado tu equipo. Tus grabaciones compartidas se guardan en el espacio del "
        "equipo; no hace falta ninguna clave.";
    std::string linkPlaceholder() const;
    // The one warning under the fields: the last failure, else what is wrong with the link.
    std::optional<std::string> message() const;
    // "Saldrás de …." when joining leaves the current workspace.
    std::optional<std::string> leavingNote() const;
    bool canJoin() const;

    void pressJoin();
    void pressLeave();
    void pressInvite();

    Signal<> changed;

private:
    Actions m_actions;
    bool m_memberView;
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
};

// The window's actions over the settings, the keyring and the hosted service. `close` and
// `onChanged` run after a join or a leave that succeeded; `copyText` takes the invite link.
struct JoinTeamServices {
    SettingsStore& store;
    Keychain& keychain;
    HttpSession& session;
    std::function<void(const std::string& text)> copyText;
    std::function<void()> close;
    std::function<void()> onChanged;

    // The actions hold `alive` weakly: once it is gone a join answers that the program is
    // closing and the others answer nothing.
    JoinTeamForm::Actions actions(std::weak_ptr<void> alive) const;
};

} // namespace tovrin
