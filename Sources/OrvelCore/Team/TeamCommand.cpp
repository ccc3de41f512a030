#include "OrvelCore/Team/TeamCommand.hpp"

#include <unicode/datefmt.h>

#include <memory>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/S3Client.hpp"
#include "OrvelCore/Team/TeamKeychain.hpp"
#include "OrvelCore/Team/TeamSyncModel.hpp"

namespace tovrin::TeamCommand {

void fail(const std::string& message) {
    Log::error(message);
    throw SilentExit(1);
}

TeamSettings loadTeamSettings(const std::filesystem::path& settingsFile) {
    SettingsStore store(settingsFile);
    return store.current().team;
}

void saveTeamSettings(const std::filesystem::path& settingsFile, const TeamSettings& team) {
    SettingsStore store(settingsFile);
    Settings settings = store.current();
    settings.team = team;
    store.save(settings);
}

void setup(const Context& context, const SetupOptions& options) {
    std::string line;
    std::getline(context.input, line);
    const std::string secretKey = Unicode::trimmedWhitespace(line);
    if (secretKey.empty()) fail("give the secret key on stdin, e.g.  xclip -selection clipboard -o | tovrin team setup …");

    const TeamSettings stored = loadTeamSettings(context.settingsFile);
    TeamSettings team = stored;
    team.endpoint = options.endpoint;
    team.region.clear();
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

    TeamKeychain(context.keychain).saveKeys(keys);
    saveTeamSettings(context.settingsFile, team);
    if (!stored.workspaceID.empty())
        context.output << "note: this computer is in the team workspace " << stored.workspaceName
                       << ", which stays in use until tovrin team leave\n";
    context.output << "✓ team storage: " << team.bucket << " at " << team.endpoint << ", folder " << team.prefix
                   << ", as " << team.memberName << "\n";
}

void status(const Context& context) {
    const TeamSettings team = loadTeamSettings(context.settingsFile);
    const TeamKeychain keychain(context.keychain);
    const char* uploadAll = team.uploadAll ? "true" : "false";
    if (!team.workspaceID.empty()) {
        const auto service = Endpoints::parse(team.serviceURL());
        context.output << "team: " << team.workspaceName << " on " << (service ? service->host : "?") << " · as "
                       << team.hostedMemberName << " (" << team.role << ") · session "
                       << (keychain.session() ? "in keyring" : "missing") << " · upload all " << uploadAll << "\n";
        return;
    }
    if (!team.isConfigured()) {
        context.output << "team storage: not set up (Team Storage… in the menu, or tovrin team setup)\n";
        return;
    }
    context.output << "team storage: " << team.bucket << " at " << team.endpoint << " · folder " << team.prefix
                   << " · as " << team.memberName << " · keys " << (keychain.keys() ? "in keyring" : "missing")
                   << " · upload all " << uploadAll << "\n";
}

void forget(const Context& context) {
    const TeamSettings team = loadTeamSettings(context.settingsFile);
    // Leaving a hosted workspace goes through the team service, which this build does not
    // reach yet: nothing is removed rather than leaving the service thinking we are still in.
    if (!team.workspaceID.empty())
        fail("could not leave the team workspace: the team service is not supported by this build yet");
    const TeamKeychain keychain(context.keychain);
    keychain.deleteKeys();
    keychain.deleteSession();
    saveTeamSettings(context.settingsFile, TeamSettings{});
    context.output << "✓ team storage removed from this computer (nothing deleted from the bucket)\n";
}

namespace {

// The sync model of one command, over a store of the settings file and the library.
struct CommandSync {
    explicit CommandSync(const Context& context)
        : store(context.settingsFile)
        , model(TeamSyncModel::Services{context.queue, context.clock, store, RecordingLibrary{context.recordingsFolder},
                                        context.keychain, TeamSyncModel::s3Buckets(context.session, context.clock),
                                        nullptr, context.fullName}) {}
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
    return Unicode::fromICU(date) + "  " + clockText(entry.duration) + "  " + entry.member + "  " + entry.title;
}

void list(const Context& context) {
    CommandSync sync(context);
    bool done = false;
    sync.model.refresh([&done] { done = true; });
    context.queue.runUntil([&] { return done; });
    if (const auto error = sync.model.lastError()) {
        context.output << "error: " << *error << "\n";
        return;
    }
    if (sync.model.shared().empty()) {
        context.output << "nothing shared yet\n";
        return;
    }
    for (const SharedEntry& entry : sync.model.shared())
        context.output << listLine(entry) << "\n";
}

} // namespace tovrin::TeamCommand
