#include "OrvelCore/Team/JoinTeamForm.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Team/S3Client.hpp"
#include "OrvelCore/Team/TeamJoin.hpp"

namespace tovrin {

JoinTeamForm::JoinTeamForm(TeamSettings settings, std::string pasted, const std::optional<std::string>& accountFullName,
                           Actions actions)
    : team(std::move(settings)), link(std::move(pasted)), m_actions(std::move(actions)) {
    m_memberView = !team.workspaceID.empty() && link.empty();
    if (!team.hostedMemberName.empty())
        name = team.hostedMemberName;
    else if (!team.memberName.empty())
        name = team.memberName;
    else
        name = accountFullName.value_or("");
}

std::optional<std::string> JoinTeamForm::code() const {
    const std::string address = service();
    if (address.empty()) return std::nullopt;
    return TeamJoin::inviteCode(link, address);
}

std::string JoinTeamForm::heading() const {
    return "Estás en " + team.workspaceName;
}

std::string JoinTeamForm::sharingLine() const {
    return "Compartes como " + team.hostedMemberName + ". Lo que marques como compartido lo ve el resto del equipo.";
}

std::string JoinTeamForm::linkPlaceholder() const {
    std::string address = service();
    if (address.empty()) return "tovrin://join/…";
    if (!address.ends_with('/')) address += '/';
    return address + "join/…";
}

std::optional<std::string> JoinTeamForm::message() const {
    if (failure) return failure;
    if (service().empty()) return localized("the team service is not configured in this build");
    if (!link.empty() && !code()) return std::string(TeamJoin::JoinError::notALinkText);
    return std::nullopt;
}

std::optional<std::string> JoinTeamForm::leavingNote() const {
    if (team.workspaceID.empty()) return std::nullopt;
    return "Saldrás de " + team.workspaceName + ".";
}

bool JoinTeamForm::canJoin() const {
    return !working && code() && !trimmedSpacesAndTabs(name).empty();
}

void JoinTeamForm::pressJoin() {
    const auto found = code();
    if (!found || !m_actions.join) return;
    working = true;
    failure.reset();
    changed.emit();
    m_actions.join(*found, trimmedSpacesAndTabs(name),
                   [this, life = std::weak_ptr<bool>(m_life)](std::optional<std::string> answer) {
                       if (life.expired()) return;
                       failure = std::move(answer);
                       working = false;
                       changed.emit();
                   });
}

void JoinTeamForm::pressLeave() {
    if (!m_actions.leave) return;
    working = true;
    failure.reset();
    changed.emit();
    m_actions.leave([this, life = std::weak_ptr<bool>(m_life)](std::optional<std::string> answer) {
        if (life.expired()) return;
        failure = std::move(answer);
        working = false;
        changed.emit();
    });
}

void JoinTeamForm::pressInvite() {
    if (!m_actions.invite) return;
    working = true;
    changed.emit();
    m_actions.invite([this, life = std::weak_ptr<bool>(m_life)](std::optional<std::string> answer) {
        if (life.expired()) return;
        inviteNote = std::move(answer);
        working = false;
        changed.emit();
    });
}

JoinTeamForm::Actions JoinTeamServices::actions(std::weak_ptr<void> alive) const {
    const JoinTeamServices services = *this;
    JoinTeamForm::Actions actions;
    actions.join = [services, alive](const std::string& code, const std::string& name,
                                     std::function<void(std::optional<std::string>)> done) {
        if (alive.expired()) return done("Tovrin se está cerrando.");
        const std::string service = services.store.current().team.serviceURL();
        const TeamJoin::Services join{services.store, services.keychain, services.session};
        auto fail = [done](const std::exception_ptr& error) { done(storageErrorText(error)); };
        TeamJoin::ensureCanLeave(join, [=](Result<void> mayLeave) {
            if (!mayLeave) return fail(mayLeave.error());
            TeamJoin::join(code, name, service, TeamJoin::computerName(), services.session,
                           [=](Result<TeamJoin::Joined> joined) {
                               if (!joined) return fail(joined.error());
                               TeamJoin::adopt(joined.value(), service, join, [=](Result<void> adopted) {
                                   if (!adopted) return fail(adopted.error());
                                   Log::info("team: joined a workspace");
                                   if (alive.expired()) return done(std::nullopt);
                                   if (services.onChanged) services.onChanged();
                                   if (services.close) services.close();
                                   done(std::nullopt);
                               });
                           });
        });
    };
    actions.leave = [services, alive](std::function<void(std::optional<std::string>)> done) {
        if (alive.expired()) return done(std::nullopt);
        TeamJoin::leave({services.store, services.keychain, services.session}, [=](Result<void> left) {
            if (!left) return done(storageErrorText(left.error()));
            Log::info("team: left the workspace");
            if (alive.expired()) return done(std::nullopt);
            if (services.onChanged) services.onChanged();
            if (services.close) services.close();
            done(std::nullopt);
        });
    };
    actions.invite = [services, alive](std::function<void(std::optional<std::string>)> done) {
        if (alive.expired()) return done(std::nullopt);
        const TeamSettings team = services.store.current().team;
        const auto token = TeamJoin::sessionToken(team, services.keychain);
        if (!token) return done("No hay sesión del equipo en este dispositivo. Únete otra vez.");
        TeamJoin::invite("member", std::nullopt, std::nullopt,
                         HostedTeamClient(team.serviceURL(), *token, services.session),
                         [=](Result<TeamJoin::Invite> made) {
                             if (!made) return done(storageErrorText(made.error()));
                             if (services.copyText) services.copyText(made.value().url);
                             done("Enlace copiado. Sirve para " + std::to_string(made.value().maxUses) +
                                  " personas durante 7 días.");
                         });
    };
    return actions;
}

} // namespace tovrin
