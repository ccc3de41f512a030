#include "orvel/TeamCommandLine.hpp"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Processing/SpeakerIdentification.hpp"
#include "OrvelCore/Team/TeamCommand.hpp"
#include "OrvelCore/Team/TeamJoin.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "orvel/CommandProgram.hpp"

namespace tovrin {
namespace {

// What one team command needs, made when it runs; the transfers go before the queue.
struct TeamProgram {
    CommandProgram program;
    SystemClock clock;
    SecretServiceKeychain keychain;
    HttpSession session{program.queue()};
    FFmpegMediaReader reader;

    TeamCommand::Context context() {
        return {program.queue(),
                clock,
                session,
                keychain,
                AppLaunch::configFolderInUse() / "settings.json",
                Paths::Layout::folder(Paths::Layout::current(), Paths::Layout::Folder::recordings),
                std::cin,
                std::cout,
                [] { return SpeakerIdentification::accountFullName(); },
                [this](const std::filesystem::path& media) { return reader.probe(media).duration; }};
    }
};

CLI::App& subcommand(CLI::App& group, const std::string& name, const std::string& help) {
    auto& command = *group.add_subcommand(name, help);
    command.set_help_flag("-h,--help", "Show help information.");
    return command;
}

// The hosted service as the help texts name it: its address, or what stands for none.
std::string serviceHelp(const std::string& address, const std::string& none) {
    return address.empty() ? none : address;
}

void addWorkspaceCommands(CLI::App& group) {
    const std::string address = TeamJoin::defaultService();
    const auto parts = Endpoints::parse(address);
    const std::string domain = parts ? parts->host : "";

    struct JoinValues {
        std::string link;
        std::string name;
        std::string service;
    };
    auto joinValues = std::make_shared<JoinValues>();
    auto& join = subcommand(group, "join",
                            "Join a team workspace on " + serviceHelp(domain, "the team service") +
                                " with an invite link. No keys needed.");
    join.add_option("link", joinValues->link,
                    "The invite link (" +
                        serviceHelp(address.empty() ? "" : address + (address.ends_with('/') ? "" : "/") + "join/…",
                                    "a web join link") +
                        " or tovrin://join/…).")
        ->required()
        ->option_text("<link>");
    auto* name = join.add_option("--name", joinValues->name, "Your name as teammates see it (default: your full name).")
                     ->option_text("<name>");
    auto* service = join.add_option("--service", joinValues->service,
                                    "The service, for testing a local Worker (" +
                                        (address.empty() ? std::string("no default in this build")
                                                         : "default " + address) +
                                        ").")
                        ->option_text("<service>");
    join.callback([joinValues, name, service] {
        TeamProgram program;
        TeamCommand::join(program.context(), joinValues->link,
                          name->count() > 0 ? std::optional(joinValues->name) : std::nullopt,
                          service->count() > 0 ? std::optional(joinValues->service) : std::nullopt);
    });

    struct InviteValues {
        bool owner = false;
        int uses = 0;
        int days = 0;
    };
    auto inviteValues = std::make_shared<InviteValues>();
    auto& invite = subcommand(group, "invite", "Print an invite link for your team workspace (owners only).");
    invite.add_flag("--owner", inviteValues->owner, "The link makes an owner, who can invite and remove people too.");
    auto* uses = invite.add_option("--uses", inviteValues->uses,
                                   "How many people can use it (default 25, or 1 with --owner).")
                     ->option_text("<uses>");
    auto* days = invite.add_option("--days", inviteValues->days, "Days until it expires (default 7).")
                     ->option_text("<days>");
    invite.callback([inviteValues, uses, days] {
        std::optional<int> people;
        if (uses->count() > 0)
            people = inviteValues->uses;
        else if (inviteValues->owner)
            people = 1;
        const std::optional<int> lasting = days->count() > 0 ? std::optional(inviteValues->days) : std::nullopt;
        TeamProgram program;
        TeamCommand::invite(program.context(), inviteValues->owner, people, lasting);
    });

    subcommand(group, "members", "List the people in your team workspace.").callback([] {
        TeamProgram program;
        TeamCommand::members(program.context());
    });

    auto member = std::make_shared<std::string>();
    auto& remove = subcommand(group, "remove",
                              "Remove someone from your team workspace (owners only); their computers lose access at once.");
    remove.add_option("member", *member, "Their folder, as tovrin team members shows it.")
        ->required()
        ->option_text("<member>");
    remove.callback([member] {
        TeamProgram program;
        TeamCommand::remove(program.context(), *member);
    });

    subcommand(group, "leave", "Leave the team workspace; a bucket set up with team setup stays.").callback([] {
        TeamProgram program;
        TeamCommand::leave(program.context());
    });
}

} // namespace

void TeamCommandLine::add(CommandTable& table) {
    auto& group = table.add("team", abstract, CommandTable::Visibility::shown, [] {});
    group.require_subcommand(0, 1);

    struct SetupValues {
        TeamCommand::SetupOptions options;
        std::string prefix;
        std::string name;
        bool sharedOnly = false;
    };
    auto values = std::make_shared<SetupValues>();
    auto& setup = subcommand(group, "setup", "Save the bucket and keys after a test upload. The secret key is read "
                                             "from stdin.");
    setup.add_option("--endpoint", values->options.endpoint, "e.g. https://fra1.digitaloceanspaces.com")
        ->required()
        ->option_text("<endpoint>");
    setup.add_option("--bucket", values->options.bucket, "The Space (bucket) name.")
        ->required()
        ->option_text("<bucket>");
    auto* prefix =
        setup.add_option("--prefix", values->prefix, "Folder inside the bucket (default orvel).")->option_text("<prefix>");
    auto* name = setup.add_option("--name", values->name, "Your name as teammates see it (default: your full name).")
                     ->option_text("<name>");
    setup.add_option("--access-key", values->options.accessKey, "Access key id.")
        ->required()
        ->option_text("<access-key>");
    setup.add_flag("--upload-all", values->options.uploadAll,
                   "Upload every recording, private ones too (default: only recordings marked Shared).");
    setup.add_flag("--shared-only", values->sharedOnly)->group("");
    setup.callback([values, prefix, name] {
        TeamCommand::SetupOptions options = values->options;
        if (prefix->count() > 0) options.prefix = values->prefix;
        if (name->count() > 0) options.name = values->name;
        options.uploadAll = options.uploadAll && !values->sharedOnly;
        TeamProgram program;
        TeamCommand::setup(program.context(), options);
    });

    addWorkspaceCommands(group);

    subcommand(group, "status", "Show the team or team storage this computer uses, and whether its keys are here.").callback([] {
        TeamProgram program;
        TeamCommand::status(program.context());
    });
    subcommand(group, "list", "List the recordings the team has shared.").callback([] {
        TeamProgram program;
        TeamCommand::list(program.context());
    });
    for (const bool shared : {true, false}) {
        auto id = std::make_shared<std::string>();
        auto& command = subcommand(group, shared ? "share" : "unshare",
                                   shared ? "Share one of your recordings with the team (uploads it if needed)."
                                          : "Stop sharing a recording; its upload stays.");
        command.add_option("id", *id, "The recording's folder name in ~/Videos/Tovrin.")->required()->option_text("<id>");
        command.callback([id, shared] {
            TeamProgram program;
            TeamCommand::share(program.context(), *id, shared);
        });
    }
    subcommand(group, "forget", "Remove the keys and settings from this computer.").callback([] {
        TeamProgram program;
        TeamCommand::forget(program.context());
    });
}

} // namespace tovrin
