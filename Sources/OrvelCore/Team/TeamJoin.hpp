#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/HostedTeamClient.hpp"
#include "OrvelCore/Team/HttpSession.hpp"

namespace tovrin {

// The workspace operations of the hosted team service: joining with an invite link, leaving,
// the check before leaving, the member list and invite links. No state of its own: the
// session token lives in the keyring and the workspace in the `team` settings. Main thread;
// completions run once, on the main queue.
namespace TeamJoin {

struct Joined {
    struct Workspace {
        std::string id;
        std::string name;
        bool operator==(const Workspace&) const = default;
    };
    struct Member {
        std::string id;
        std::string name;
        std::string slug;
        std::string role;
        bool operator==(const Member&) const = default;
    };
    std::string token;
    Workspace workspace;
    Member member;
    bool operator==(const Joined&) const = default;

    static Joined decode(const Json& object);
};

struct Member {
    std::string id;
    std::string name;
    std::string slug;
    std::string role; // "owner" or "member", as the service sends it
    std::string joinedAt; // the service's text
    bool operator==(const Member&) const = default;

    static Member decode(const Json& object);
};

struct Invite {
    std::string url;
    std::string role;
    int maxUses = 0;
    std::string expiresAt; // the service's text
    bool operator==(const Invite&) const = default;

    static Invite decode(const Json& object);
};

// What the user is told when a join, a leave or a request of the workspace is refused.
class JoinError final : public std::runtime_error {
public:
    enum class Kind { refused, notALink };
    static JoinError refused(const std::string& text) { return JoinError(Kind::refused, text); }
    static JoinError notALink() { return JoinError(Kind::notALink, notALinkText); }
    Kind kind() const { return m_kind; }

    static constexpr const char* notALinkText = "Eso no parece un enlace de invitación de Tovrin.";

private:
    JoinError(Kind kind, const std::string& text)
        : std::runtime_error(text), m_kind(kind) {}
    Kind m_kind;
};

inline constexpr const char* contactFailureText =
    "No se pudo contactar con Tovrin para salir del equipo. Inténtalo de nuevo cuando haya conexión.";

// This build's team service (empty: none is configured).
std::string defaultService();

// Whether one character of `text` lies outside A-Z, a-z, 0-9, "-" and "_".
bool hasNonCodeCharacter(std::string_view text);
// The invite code in a pasted text: a bare code, "tovrin://join/<code>", or the service's
// own address followed by "/join/<code>". None for anything else.
std::optional<std::string> inviteCode(std::string_view text, const std::string& service);

// The name of this computer as people call it (the pretty host name, else the host name),
// "computer" when there is none.
std::string computerName(const std::filesystem::path& machineInfo = "/etc/machine-info");

// What the operations that read or change this computer's membership work with.
struct Services {
    SettingsStore& store;
    Keychain& keychain;
    HttpSession& session;
};

// The session token of the workspace in `team`, when the keyring holds one saved for that
// workspace at its service.
std::optional<std::string> sessionToken(const TeamSettings& team, Keychain& keychain);

// Exchanges the code for a session, the workspace and the membership. `device` names this
// computer to the service.
void join(const std::string& code, const std::string& name, const std::string& service, const std::string& device,
          HttpSession& session, Completion<Joined> completion);
// Leaves the current workspace (if any), stores the new session and writes the workspace into
// the settings. On a failure the new session is ended on the service and nothing changes here.
void adopt(const Joined& joined, const std::string& service, const Services& services, Completion<void> completion);
// Ends the session on the service and empties the workspace fields; with no session it only
// empties them. A refusal of the service keeps everything as it was.
void leave(const Services& services, Completion<void> completion);
// Fails when the current workspace may not be left (its only owner would leave it).
void ensureCanLeave(const Services& services, Completion<void> completion);
void members(const std::string& service, const std::string& token, HttpSession& session,
             Completion<std::vector<Member>> completion);
// "uses" and "days" go in the request only when given.
void invite(const std::string& role, std::optional<int> uses, std::optional<int> days, const HostedTeamClient& client,
            Completion<Invite> completion);

// A refusal of the service with a message becomes `refused` with that message; every other
// error is reported as it is.
std::exception_ptr refusal(std::exception_ptr error);

} // namespace TeamJoin
} // namespace tovrin
