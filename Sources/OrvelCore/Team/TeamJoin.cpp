#include "OrvelCore/Team/TeamJoin.hpp"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Team/S3Client.hpp"
#include "OrvelCore/Team/TeamKeychain.hpp"

namespace tovrin::TeamJoin {
namespace {

using HostedRecords::field;

bool isCode(std::string_view text) {
    return text.size() >= 8 && text.size() <= 64 && !hasNonCodeCharacter(text);
}

template <class T>
void finishLater(HttpSession& session, Completion<T> completion, Result<T> result) {
    session.queue().post([completion = std::move(completion), result = std::move(result)]() mutable {
        completion(std::move(result));
    });
}

template <class Error>
Result<void> failure(const Error& error) {
    return Result<void>::failure(std::make_exception_ptr(error));
}

std::optional<HostedError> hostedError(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const HostedError& hosted) {
        return hosted;
    } catch (...) {
    }
    return std::nullopt;
}

bool isJoinError(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const JoinError&) {
        return true;
    } catch (...) {
    }
    return false;
}

void emptyWorkspace(TeamSettings& team) {
    team.workspaceID.clear();
    team.workspaceName.clear();
    team.hostedMemberName.clear();
    team.memberSlug.clear();
    team.role.clear();
}

// How long a failed join waits for the service to hear that its session ends.
constexpr std::chrono::seconds endSessionWait{5};

// Ends a session on the service whatever comes of it: the clean-up of a join that could not
// be completed here. `then` runs on the main queue once the service has answered, or after a
// short while without an answer, so that a command ending next has sent the request first
// and the service is not left with a member who never arrived.
void endSession(const std::string& service, const std::string& token, HttpSession& session,
                std::function<void()> then) {
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    const auto finish = [pending] {
        if (auto run = std::exchange(*pending, nullptr)) run();
    };
    MainQueue& queue = session.queue();
    const auto bound = queue.after(endSessionWait, finish);
    HostedTeamClient(service, token, session)
        .request("POST", "api/team/leave", {}, std::nullopt, [finish, &queue, bound](Result<std::string>) {
            queue.cancel(bound);
            finish();
        });
}

std::string firstLine(const std::filesystem::path& file, std::string_view key) {
    std::ifstream stream(file);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
        std::string value = trimmed(line.substr(key.size() + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

Joined Joined::decode(const Json& object) {
    const Json workspace = field<Json>(object, "workspace");
    const Json member = field<Json>(object, "member");
    // The team's and the members' names are shown in the team windows: no direction control
    // or hidden character of theirs acts there.
    return Joined{
        field<std::string>(object, "token"),
        {field<std::string>(workspace, "id"), Unicode::withoutHiddenCharacters(field<std::string>(workspace, "name"))},
        {field<std::string>(member, "id"), Unicode::withoutHiddenCharacters(field<std::string>(member, "name")),
         field<std::string>(member, "slug"), field<std::string>(member, "role")},
    };
}

Member Member::decode(const Json& object) {
    return Member{
        field<std::string>(object, "id"), Unicode::withoutHiddenCharacters(field<std::string>(object, "name")),
        field<std::string>(object, "slug"), field<std::string>(object, "role"), field<std::string>(object, "joinedAt")};
}

Invite Invite::decode(const Json& object) {
    return Invite{field<std::string>(object, "url"), field<std::string>(object, "role"),
                  field<int>(object, "maxUses"), field<std::string>(object, "expiresAt")};
}

std::string defaultService() {
    return Endpoints::hostedService();
}

bool hasNonCodeCharacter(std::string_view text) {
    for (const char character : text) {
        const bool code = (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
                          (character >= '0' && character <= '9') || character == '-' || character == '_';
        if (!code) return true;
    }
    return false;
}

std::optional<std::string> inviteCode(std::string_view pasted, const std::string& service) {
    const std::string text = trimmed(pasted);
    if (isCode(text)) return text;
    const auto link = URLComponents::parse(text);
    if (!link || link->scheme.empty()) return std::nullopt;
    const std::string scheme = asciiLowercased(link->scheme);
    const auto parts = Unicode::nonEmptyPieces(link->path, "/");

    if (scheme == "tovrin" || scheme == "orvel-codex") {
        if (link->host != "join" || parts.size() != 1 || !isCode(parts[0])) return std::nullopt;
        return parts[0];
    }
    if (scheme != "https" && scheme != "http") return std::nullopt;
    const auto home = URLComponents::parse(service);
    if (!home || home->scheme.empty() || asciiLowercased(home->scheme) != scheme) return std::nullopt;
    const std::string host = asciiLowercased(link->host.value_or(""));
    const std::string homeHost = asciiLowercased(home->host.value_or(""));
    if (host != homeHost && host != "www." + homeHost) return std::nullopt;
    if (link->port != home->port) return std::nullopt;
    if (parts.size() != 2 || parts[0] != "join" || !isCode(parts[1])) return std::nullopt;
    return parts[1];
}

std::string computerName(const std::filesystem::path& machineInfo) {
    if (std::string pretty = firstLine(machineInfo, "PRETTY_HOSTNAME"); !pretty.empty()) return pretty;
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') return host;
    return "computer";
}

std::optional<std::string> sessionToken(const TeamSettings& team, Keychain& keychain) {
    return TeamKeychain(keychain).sessionFor(team.workspaceID, team.serviceURL());
}

void join(const std::string& code, const std::string& name, const std::string& service, const std::string& device,
          HttpSession& session, Completion<Joined> completion) {
    const HostedTeamClient client(service, "", session);
    const auto address = client.url("api/team/join");
    if (!address || !Endpoints::isPermitted(*address)) {
        // Shown in the join window as its failure line, in the interface's language.
        const std::string text = localized(address ? "The team service must use https."
                                                   : "the team service is not configured in this build");
        return finishLater(session, std::move(completion),
                           Result<Joined>::failure(std::make_exception_ptr(std::runtime_error(text))));
    }
    OrderedJson body;
    body["code"] = code;
    body["name"] = name;
    body["device"] = device;
    HttpRequest request;
    request.method = "POST";
    request.url = *address;
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = writeJson(body, JsonFormat::compact());
    request.maxBodyBytes = 1024 * 1024; // a session and the team's name
    session.send(std::move(request), [completion = std::move(completion)](Result<HttpReply> reply) {
        if (!reply) return completion(Result<Joined>::failure(reply.error()));
        const HttpReply& answer = reply.value();
        if (answer.status < 200 || answer.status > 299) {
            const auto text = HostedTeamClient::envelopeText(answer.body);
            const std::string refusal = text ? *text : "El servicio respondió " + std::to_string(answer.status) + ".";
            return completion(Result<Joined>::failure(std::make_exception_ptr(JoinError::refused(refusal))));
        }
        completion(Result<Joined>::capture([&] { return Joined::decode(HostedRecords::object(answer.body)); }));
    });
}

void adopt(const Joined& joined, const std::string& service, const Services& services, Completion<void> completion) {
    auto store = [joined, service, services, completion]() {
        HttpSession& session = services.session;
        try {
            TeamKeychain(services.keychain).saveSession(joined.token,
                                                        TeamKeychain::sessionAccount(joined.workspace.id, service));
        } catch (const std::exception& error) {
            const auto refusal = failure(JoinError::refused(std::string("No se pudo guardar la sesión en el llavero (") +
                                                            error.what() +
                                                            "). Pide un enlace nuevo y vuelve a intentarlo."));
            return endSession(service, joined.token, session, [completion, refusal] { completion(refusal); });
        }
        Settings settings = services.store.current();
        TeamSettings& team = settings.team;
        team.service = service == defaultService() ? std::string() : service;
        team.workspaceID = joined.workspace.id;
        team.workspaceName = joined.workspace.name;
        team.hostedMemberName = joined.member.name;
        team.memberSlug = joined.member.slug;
        team.role = joined.member.role;
        team.uploadAll = false;
        if (const auto why = services.store.save(settings)) {
            // A session that no settings name would stay in the keyring alone, and on the
            // service as a member who never arrived.
            TeamKeychain(services.keychain).deleteSession();
            const auto refusal = failure(JoinError::refused(localizedFormat("Couldn’t save the settings: %@", {*why})));
            return endSession(service, joined.token, session, [completion, refusal] { completion(refusal); });
        }
        finishLater(session, completion, Result<void>::success());
    };
    if (services.store.current().team.workspaceID.empty()) return store();
    leave(services, [joined, service, services, completion, store](Result<void> left) {
        if (!left) return endSession(service, joined.token, services.session, [completion, left] { completion(left); });
        store();
    });
}

void leave(const Services& services, Completion<void> completion) {
    const TeamSettings team = services.store.current().team;
    const TeamKeychain keychain(services.keychain);
    // What is left on this computer once the service let us go; a failed save says so, as
    // the settings still name the workspace.
    auto forget = [services]() -> Result<void> {
        TeamKeychain(services.keychain).deleteSession();
        Settings settings = services.store.current();
        emptyWorkspace(settings.team);
        if (const auto why = services.store.save(settings))
            return failure(JoinError::refused(localizedFormat("Couldn’t save the settings: %@", {*why})));
        return Result<void>::success();
    };
    const auto token = sessionToken(team, services.keychain);
    if (!token) return finishLater(services.session, std::move(completion), forget());
    HostedTeamClient(team.serviceURL(), *token, services.session)
        .request("POST", "api/team/leave", {}, std::nullopt,
                 [forget, completion = std::move(completion)](Result<std::string> reply) {
                     const auto hosted = reply ? std::nullopt : hostedError(reply.error());
                     if (reply || (hosted && hosted->kind() == HostedError::Kind::signedOut))
                         return completion(forget());
                     if (hosted && hosted->code() == 409) return completion(failure(JoinError::refused(hosted->message())));
                     Log::warning("team: could not end the session on the service: " + storageErrorText(reply.error()));
                     completion(failure(JoinError::refused(contactFailureText)));
                 });
}

void ensureCanLeave(const Services& services, Completion<void> completion) {
    const TeamSettings team = services.store.current().team;
    const auto token = team.workspaceID.empty() ? std::nullopt : sessionToken(team, services.keychain);
    if (!token) return finishLater(services.session, std::move(completion), Result<void>::success());
    HostedTeamClient(team.serviceURL(), *token, services.session)
        .request("GET", "api/team/me", {}, std::nullopt,
                 [name = team.workspaceName, completion = std::move(completion)](Result<std::string> reply) {
                     std::exception_ptr error = reply ? nullptr : reply.error();
                     if (reply) {
                         try {
                             std::optional<bool> canLeave;
                             json::read(HostedRecords::object(reply.value()), "canLeave", canLeave);
                             if (canLeave == false) {
                                 return completion(failure(JoinError::refused(
                                     "Eres la única persona que administra " + name +
                                     ". Antes de unirte a otro equipo, invita a alguien como administrador.")));
                             }
                             return completion(Result<void>::success());
                         } catch (...) {
                             error = std::current_exception();
                         }
                     }
                     const auto hosted = hostedError(error);
                     if (hosted && hosted->kind() == HostedError::Kind::signedOut)
                         return completion(Result<void>::success());
                     if (isJoinError(error)) return completion(Result<void>::failure(error));
                     completion(failure(JoinError::refused(contactFailureText)));
                 });
}

void members(const std::string& service, const std::string& token, HttpSession& session,
             Completion<std::vector<Member>> completion) {
    HostedTeamClient(service, token, session)
        .request("GET", "api/team/members", {}, std::nullopt,
                 [completion = std::move(completion)](Result<std::string> reply) {
                     if (!reply) return completion(Result<std::vector<Member>>::failure(refusal(reply.error())));
                     completion(Result<std::vector<Member>>::capture([&] {
                         std::vector<Member> listed;
                         const Json array = field<Json>(HostedRecords::object(reply.value()), "members");
                         if (!array.is_array()) throw DecodingError("expected an array for \"members\"");
                         for (const Json& member : array)
                             listed.push_back(Member::decode(member));
                         return listed;
                     }));
                 });
}

void invite(const std::string& role, std::optional<int> uses, std::optional<int> days, const HostedTeamClient& client,
            Completion<Invite> completion) {
    OrderedJson body;
    body["role"] = role;
    if (uses) body["uses"] = *uses;
    if (days) body["days"] = *days;
    client.request("POST", "api/team/invites", {}, writeJson(body, JsonFormat::compact()),
                   [completion = std::move(completion)](Result<std::string> reply) {
                       if (!reply) return completion(Result<Invite>::failure(refusal(reply.error())));
                       auto created = Result<Invite>::capture(
                           [&] { return Invite::decode(field<Json>(HostedRecords::object(reply.value()), "invite")); });
                       if (!created) return completion(Result<Invite>::failure(refusal(created.error())));
                       completion(std::move(created));
                   });
}

std::exception_ptr refusal(std::exception_ptr error) {
    const auto hosted = hostedError(error);
    if (hosted && hosted->kind() == HostedError::Kind::status && !hosted->message().empty())
        return std::make_exception_ptr(JoinError::refused(hosted->message()));
    return error;
}

} // namespace tovrin::TeamJoin
