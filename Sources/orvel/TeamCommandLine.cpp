#include "orvel/TeamCommandLine.hpp"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Processing/SpeakerIdentification.hpp"
#include "OrvelCore/Team/TeamCommand.hpp"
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

    TeamCommand::Context context() {
        return {program.queue(),
                clock,
                session,
                keychain,
                AppLaunch::configFolderInUse() / "settings.json",
                Paths::Layout::folder(Paths::Layout::current(), Paths::Layout::Folder::recordings),
                std::cin,
                std::cout,
                [] { return SpeakerIdentification::accountFullName(); }};
    }
};

CLI::App& subcommand(CLI::App& group, const std::string& name, const std::string& help) {
    auto& command = *group.add_subcommand(name, help);
    command.set_help_flag("-h,--help", "Show help information.");
    return command;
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

    subcommand(group, "status", "").callback([] {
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
