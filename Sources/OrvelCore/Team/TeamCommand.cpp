#include "OrvelCore/Team/TeamCommand.hpp"

#include <unicode/datefmt.h>

#include <memory>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/HostedTeamClient.hpp"
#include "OrvelCore/Team/S3Client.hpp"
#include "OrvelCore/Team/TeamJoin.hpp"
#include "OrvelCore/Team/TeamKeychain.hpp"
#include "OrvelCore/Team/TeamSyncModel.hpp"

namespace tovrin::TeamCommand {

void fail(const std::string& message) {
    // The message may carry what a server or a file said.
    Log::error(Unicode::printable(message));
    throw SilentExit(1);
}

TeamSettings loadTeamSettings(const std::filesystem::path& settingsFile) {
    SettingsStore store(settingsFile);
    return store.current().team;
}

std::optional<std::string> saveTeamSettings(const std::filesystem::path& settingsFile, const TeamSettings& team) {
    SettingsStore store(settingsFile);
    Settings settings = store.current();
    settings.team = team;
    return store.save(settings);
}

void setup(const Context& context, const SetupOptions& options) {
    std::string line;
    std::getline(context.input, line);
    const std::string secretKey = Unicode::trimmedWhitespace(line);
    if (secretKey.empty()) fail("give the secret key on stdin, e.g.  xclip -selection clipboard -o | tovrin team setup …");

    const TeamSettings stored = loadTeamSettings(context.settingsFile);
    TeamSettings team = stored;
    team.endpoint = options.endpoint;
    // The region has no option: one set in settings.json for a service that refuses the
    // default stays.
    team.bucket = options.bucket;
    team.prefix = options.prefix.value_or("orvel");
    team.memberName = options.name ? *options.name : context.fullName().value_or("");
    team.uploadAll = options.uploadAll;

    const TeamKeychain::Keys keys{options.accessKey, secretKey};
    std::optional<std::optional<std::string>> checked;
    checkTeamStorage(team, keys, context.session, context.clock,
                     [&checked](std::optional<std::string> failure) { checked = std::move(failure); });
    context.queue.runUntil([&] { return checked.has_value(); });
    if (*checked) fail("team storage test failed: " + **checked);

    const TeamKeychain keychain(context.keychain);
    const auto formerKeys = keychain.keys();
    keychain.saveKeys(keys);
    if (const auto failure = saveTeamSettings(context.settingsFile, team)) {
        // Keys whose bucket no settings name would stay behind alone: the keyring goes back
        // to what it held.
        try {
            if (formerKeys) keychain.saveKeys(*formerKeys);
            else keychain.deleteKeys();
        } catch (const std::exception& error) {
            Log::warning(std::string("team: could not take the new keys back out of the keyring: ") + error.what());
        }
        fail("could not save the settings: " + *failure);
    }
    if (!stored.workspaceID.empty())
        context.output << "note: this computer is in the team workspace " << Unicode::printable(stored.workspaceName)
                       << ", which stays in use until tovrin team leave\n";
    context.output << "✓ team storage: " << Unicode::printable(team.bucket) << " at "
                   << Unicode::printable(team.endpoint) << ", folder " << Unicode::printable(team.prefix) << ", as "
                   << Unicode::printable(team.memberName) << "\n";
}

namespace {

constexpr const char* notInWorkspace = "not in a team workspace on this computer (tovrin team join <link>)";

// Runs `start` and turns the main queue until it completed.
template <class T, class Start>
Result<T> awaitOutcome(const Context& context, Start start) {
    auto outcome = std::make_shared<std::optional<Result<T>>>();
    start([outcome](Result<T> result) { outcome->emplace(std::move(result)); });
    context.queue.runUntil([&] { return outcome->has_value(); });
    return std::move(**outcome);
}

} // namespace

std::pair<TeamSettings, std::string> requireWorkspace(const Context& context) {
    const TeamSettings team = loadTeamSettings(context.settingsFile);
    const auto token = TeamJoin::sessionToken(team, context.keychain);
    if (team.workspaceID.empty() || !token) fail(notInWorkspace);
    return {team, *token};
}

void join(const Context& context, const std::string& link, const std::optional<std::string>& name,
          const std::optional<std::string>& service) {
    TeamSettings team = loadTeamSettings(context.settingsFile);
    if (service) team.service = *service;
    const std::string address = team.serviceURL();
    if (address.empty()) fail("could not join: the team service is not configured in this build");
    const auto code = TeamJoin::inviteCode(link, address);
    if (!code) fail("not an invite link for " + address + ": " + link);
    std::string memberName = name.value_or(team.memberName);
    if (memberName.empty()) memberName = context.fullName().value_or("");

    SettingsStore store(context.settingsFile);
    const TeamJoin::Services services{store, context.keychain, context.session};
    const auto joined = awaitOutcome<TeamJoin::Joined>(context, [&](Completion<TeamJoin::Joined> done) {
        TeamJoin::ensureCanLeave(services, [=, &context](Result<void> mayLeave) {
            if (!mayLeave) return done(Result<TeamJoin::Joined>::failure(mayLeave.error()));
            TeamJoin::join(*code, memberName, address, TeamJoin::computerName(), context.session,
                           [=](Result<TeamJoin::Joined> result) {
                               if (!result) return done(result);
                               TeamJoin::adopt(result.value(), address, services, [=](Result<void> adopted) {
                                   if (!adopted) return done(Result<TeamJoin::Joined>::failure(adopted.error()));
                                   done(result);
                               });
                           });
        });
    });
    if (!joined) fail("could not join: " + storageErrorText(joined.error()));
    const TeamJoin::Joined& made = joined.value();
    context.output << "✓ joined " << Unicode::printable(made.workspace.name) << " as "
                   << Unicode::printable(made.member.name) << " (folder " << Unicode::printable(made.member.slug) << ", "
                   << Unicode::printable(made.member.role) << ")\n";
}

void invite(const Context& context, bool owner, std::optional<int> uses, std::optional<int> days) {
    const TeamSettings team = loadTeamSettings(context.settingsFile);
    const auto token = TeamJoin::sessionToken(team, context.keychain);
    if (team.workspaceID.empty() || !token) fail(notInWorkspace);
    const HostedTeamClient client(team.serviceURL(), *token, context.session);
    const auto made = awaitOutcome<TeamJoin::Invite>(context, [&](Completion<TeamJoin::Invite> done) {
        TeamJoin::invite(owner ? "owner" : "member", uses, days, client, std::move(done));
    });
    if (!made) fail("could not make an invite: " + storageErrorText(made.error()));
    const TeamJoin::Invite& link = made.value();
    context.output << Unicode::printable(link.url) << "\n"
                   << "for " << (link.role == "owner" ? "an owner" : "members") << " of "
                   << Unicode::printable(team.workspaceName) << " · up to " << link.maxUses << " people · until "
                   << Unicode::printable(link.expiresAt) << "\n";
}

std::string memberLine(const std::string& slug, const std::string& name, const std::string& role,
                       const std::string& joinedAt) {
    std::string day;
    int taken = 0;
    for (const std::string& character : Unicode::characters(joinedAt)) {
        if (taken++ == 10) break;
        day += character;
    }
    return Unicode::printable(slug + "  " + name + (role == "owner" ? "  (owner)" : "") + "  joined " + day);
}

void members(const Context& context) {
    // Named variables, not a structured binding: lambdas capture them, which clang 14 refuses.
    const auto workspace = requireWorkspace(context);
    const TeamSettings& team = workspace.first;
    const std::string& token = workspace.second;
    const auto listed = awaitOutcome<std::vector<TeamJoin::Member>>(context, [&](auto done) {
        TeamJoin::members(team.serviceURL(), token, context.session, std::move(done));
    });
    if (!listed) fail("could not list members: " + storageErrorText(listed.error()));
    for (const TeamJoin::Member& member : listed.value())
        context.output << memberLine(member.slug, member.name, member.role, member.joinedAt) << "\n";
}

void remove(const Context& context, const std::string& member) {
    const auto workspace = requireWorkspace(context);
    const TeamSettings& team = workspace.first;
    const std::string& token = workspace.second;
    const std::string address = team.serviceURL();
    const auto removed = awaitOutcome<void>(context, [&](Completion<void> done) {
        TeamJoin::members(address, token, context.session, [=, &context](Result<std::vector<TeamJoin::Member>> listed) {
            if (!listed) return done(Result<void>::failure(listed.error()));
            const TeamJoin::Member* found = nullptr;
            for (const TeamJoin::Member& candidate : listed.value()) {
                if (candidate.slug == member || candidate.id == member) {
                    found = &candidate;
                    break;
                }
            }
            if (!found) {
                return done(Result<void>::failure(std::make_exception_ptr(
                    std::runtime_error("nobody called " + member + " (tovrin team members)"))));
            }
            HostedTeamClient(address, token, context.session)
                .request("DELETE", "api/team/members/" + found->id, {}, std::nullopt, [done](Result<std::string> reply) {
                    if (!reply) return done(Result<void>::failure(TeamJoin::refusal(reply.error())));
                    done(Result<void>::success());
                });
        });
    });
    if (!removed) fail("could not remove: " + storageErrorText(removed.error()));
    context.output << "✓ removed " << member << "; their computers can no longer read or upload\n";
}

void leave(const Context& context) {
    SettingsStore store(context.settingsFile);
    const TeamJoin::Services services{store, context.keychain, context.session};
    const auto left = awaitOutcome<void>(context, [&](Completion<void> done) { TeamJoin::leave(services, std::move(done)); });
    if (!left) fail("could not leave: " + storageErrorText(left.error()));
    context.output << "✓ left the team workspace on this computer\n";
}

void status(const Context& context) {
    const TeamSettings team = loadTeamSettings(context.settingsFile);
    const TeamKeychain keychain(context.keychain);
    const char* uploadAll = team.uploadAll ? "true" : "false";
    if (!team.workspaceID.empty()) {
        const auto service = Endpoints::parse(team.serviceURL());
        context.output << "team: " << Unicode::printable(team.workspaceName) << " on "
                       << Unicode::printable(service ? service->host : "?") << " · as "
                       << Unicode::printable(team.hostedMemberName) << " (" << Unicode::printable(team.role)
                       << ") · session "
                       << (TeamJoin::sessionToken(team, context.keychain) ? "in keyring" : "missing") << " · upload all " << uploadAll << "\n";
        return;
    }
    if (!team.isConfigured()) {
        context.output << "team storage: not set up (Team Storage… in the menu, or tovrin team setup)\n";
        return;
    }
    context.output << "team storage: " << Unicode::printable(team.bucket) << " at "
                   << Unicode::printable(team.endpoint) << " · folder " << Unicode::printable(team.prefix) << " · as "
                   << Unicode::printable(team.memberName) << " · keys " << (keychain.keys() ? "in keyring" : "missing")
                   << " · upload all " << uploadAll << "\n";
}

void forget(const Context& context) {
    const TeamSettings team = loadTeamSettings(context.settingsFile);
    // The workspace is left on the service first: nothing here goes while it still counts us in.
    if (!team.workspaceID.empty()) {
        SettingsStore store(context.settingsFile);
        const TeamJoin::Services services{store, context.keychain, context.session};
        const auto left =
            awaitOutcome<void>(context, [&](Completion<void> done) { TeamJoin::leave(services, std::move(done)); });
        if (!left) fail("could not leave the team workspace: " + storageErrorText(left.error()));
    }
    // The settings go first: when they cannot be saved, the keys stay for the bucket they
    // still name.
    if (const auto failure = saveTeamSettings(context.settingsFile, TeamSettings{}))
        fail("could not save the settings: " + *failure);
    const TeamKeychain keychain(context.keychain);
    keychain.deleteKeys();
    keychain.deleteSession();
    context.output << "✓ team storage removed from this computer (nothing deleted from the bucket)\n";
}

namespace {

// The sync model of one command, over a store of the settings file and the library.
struct CommandSync {
    explicit CommandSync(const Context& context)
        : store(context.settingsFile)
        , model(TeamSyncModel::Services{context.queue, context.clock, store, RecordingLibrary{context.recordingsFolder},
                                        context.keychain, TeamSyncModel::s3Buckets(context.session, context.clock),
                                        nullptr, context.fullName, &context.session, nullptr,
                                        context.mediaLength}) {}
    SettingsStore store;
    TeamSyncModel model;
};

} // namespace

void share(const Context& context, const std::string& id, bool shared) {
    CommandSync sync(context);
    std::optional<bool> outcome;
    sync.model.setShared(id, shared, [&outcome](bool succeeded) { outcome = succeeded; });
    context.queue.runUntil([&] { return outcome.has_value(); });
    const char* verb = shared ? "share" : "unshare";
    if (!*outcome) {
        fail(std::string("could not ") + verb + " " + id +
             " (is team storage set up, and is the id a folder in ~/Videos/Tovrin?)");
    }
    context.output << "✓ " << verb << "d " << id << "\n";
}

std::string listLine(const SharedEntry& entry) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, icu::DateFormat::kShort));
    icu::UnicodeString date;
    if (format) {
        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(entry.createdAt.time_since_epoch()).count();
        format->format(static_cast<UDate>(milliseconds), date, status);
    }
    return Unicode::printable(Unicode::fromICU(date) + "  " + clockText(entry.duration) + "  " + entry.member + "  " +
                              entry.title);
}

void list(const Context& context) {
    CommandSync sync(context);
    bool done = false;
    sync.model.refresh([&done] { done = true; });
    context.queue.runUntil([&] { return done; });
    if (const auto error = sync.model.lastError()) {
        // The line stays where scripts read it; the exit code says the list is not the team's.
        context.output << "error: " << Unicode::printable(*error) << "\n";
        throw SilentExit(1);
    }
    if (sync.model.shared().empty()) {
        context.output << "nothing shared yet\n";
        return;
    }
    for (const SharedEntry& entry : sync.model.shared())
        context.output << listLine(entry) << "\n";
}

} // namespace tovrin::TeamCommand
