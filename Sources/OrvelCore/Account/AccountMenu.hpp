#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"

namespace tovrin {

// What the account and team popover shows, computed from the `team` settings each time it
// draws: the kind of team storage, the name to show, the hosted workspace and the user's role
// in it, and which rows appear. Also the three requests the popover makes of the hosted team
// service (an invite link, the members' names, their number).
struct AccountMenu {
    enum class Storage { none, ownBucket, hosted };
    enum class Invite { copyLink, ownersOnly };

    Storage storage = Storage::none;
    std::string name;
    std::optional<std::string> teamName;
    bool isOwner = false;
    std::optional<Invite> invite;
    bool showsJoin = false;
    bool showsManage = false;
    bool showsPlans = false;

    // `fallbackName` is shown when the settings hold no name for this member.
    AccountMenu(const TeamSettings& team, const std::string& fallbackName);
    bool operator==(const AccountMenu&) const = default;

    // The second line of the popover's header; none without team storage.
    std::optional<std::string> subtitle(std::optional<int> members) const;

    // An invite link the hosted team service made.
    struct CreatedInvite {
        std::string url;
        std::string role;
        int maxUses = 0;
        std::string expiresAt; // ISO 8601
    };

    // The hosted team service as the popover uses it. The team area fills this in with its
    // client, whose failures carry the texts shown (the service's own message for a refusal).
    struct TeamService {
        std::function<std::optional<std::string>()> sessionToken; // this device's team session
        // POST "api/team/invites" {"role":"member"} under the team's service address.
        std::function<void(const std::string& token, std::function<void(Result<CreatedInvite>)>)> createInvite;
        // GET "api/team/members": the members' names in the service's order.
        std::function<void(const std::string& token, std::function<void(Result<std::vector<std::string>>)>)> members;
        std::function<void(const std::string& text)> copyText; // replaces the clipboard
        const Clock* clock = nullptr;
    };

    // Creates an invite link, copies it and completes with the note to show under the
    // button; a failure completes with its text and leaves the clipboard alone. Main thread.
    static void copyInviteLink(const TeamSettings& team, const TeamService& service,
                               std::function<void(std::string note)> completion);
    // None outside a hosted workspace, without a team session, or on any failure.
    static void memberNames(const TeamSettings& team, const TeamService& service,
                            std::function<void(std::optional<std::vector<std::string>>)> completion);
    static void loadMembers(const TeamSettings& team, const TeamService& service,
                            std::function<void(std::optional<int>)> completion);

    // "Link copied. Up to 5 people, 7 days." The days to the expiry, rounded, at least 1; 7
    // when the expiry cannot be read.
    static std::string inviteNote(const CreatedInvite& invite, Clock::WallTime now);
};

} // namespace tovrin
