#include "OrvelCore/Account/AccountMenu.hpp"

#include <cmath>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

AccountMenu::AccountMenu(const TeamSettings& team, const std::string& fallbackName) {
    const auto nameOr = [&](const std::string& name) { return name.empty() ? fallbackName : name; };
    if (!team.workspaceID.empty()) {
        storage = Storage::hosted;
        name = nameOr(team.hostedMemberName);
        if (!team.workspaceName.empty()) teamName = team.workspaceName;
        isOwner = team.role == "owner";
        invite = isOwner ? Invite::copyLink : Invite::ownersOnly;
        showsManage = true;
    } else {
        storage = !team.endpoint.empty() && !team.bucket.empty() ? Storage::ownBucket : Storage::none;
        name = nameOr(team.memberName);
        showsJoin = team.joinLinks;
    }
    showsPlans = team.plans;
}

std::optional<std::string> AccountMenu::subtitle(std::optional<int> members) const {
    switch (storage) {
    case Storage::none: return std::nullopt;
    case Storage::ownBucket: return localized("Your own storage");
    case Storage::hosted: break;
    }
    const std::string role = localized(isOwner ? "Owner" : "Member");
    if (!members) return role;
    const std::string count = std::to_string(*members);
    return localizedFormat(*members == 1 ? "%d member · %@" : "%d members · %@", {count, role});
}

std::string AccountMenu::inviteNote(const CreatedInvite& invite, Clock::WallTime now) {
    long long days = 7;
    if (const auto expiry = parseISO8601(invite.expiresAt)) {
        const double exact = std::chrono::duration<double>(*expiry - now).count() / 86'400.0;
        days = std::max(1LL, static_cast<long long>(std::llround(exact)));
    }
    return localizedFormat("Link copied. Up to %d people, %d days.",
                           {std::to_string(invite.maxUses), std::to_string(days)});
}

void AccountMenu::copyInviteLink(const TeamSettings&, const TeamService& service,
                                 std::function<void(std::string note)> completion) {
    const auto token = service.sessionToken ? service.sessionToken() : std::nullopt;
    if (!token || !service.createInvite) {
        completion(localized("This device has no team session. Join again."));
        return;
    }
    service.createInvite(*token, [service, completion = std::move(completion)](Result<CreatedInvite> created) {
        if (!created.ok()) return completion(describeError(created.error()));
        if (service.copyText) service.copyText(created.value().url);
        const SystemClock system;
        const Clock& clock = service.clock ? *service.clock : system;
        completion(inviteNote(created.value(), clock.now()));
    });
}

void AccountMenu::memberNames(const TeamSettings& team, const TeamService& service,
                              std::function<void(std::optional<std::vector<std::string>>)> completion) {
    const auto token = service.sessionToken ? service.sessionToken() : std::nullopt;
    if (team.workspaceID.empty() || !token || !service.members) return completion(std::nullopt);
    service.members(*token, [completion = std::move(completion)](Result<std::vector<std::string>> names) {
        if (!names.ok()) return completion(std::nullopt);
        completion(std::move(names).value());
    });
}

void AccountMenu::loadMembers(const TeamSettings& team, const TeamService& service,
                              std::function<void(std::optional<int>)> completion) {
    memberNames(team, service, [completion = std::move(completion)](std::optional<std::vector<std::string>> names) {
        if (!names) return completion(std::nullopt);
        completion(static_cast<int>(names->size()));
    });
}

} // namespace tovrin
