#include "orvel/ModelsCommand.hpp"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "OrvelCore/Commands/ModelCommands.hpp"
#include "OrvelCore/Transcription/WhisperSpeechEngine.hpp"
#include "orvel/CommandProgram.hpp"

namespace tovrin {

void ModelsCommand::add(CommandTable& table) {
    // The group prints its own help, like the parser does for a group without a default.
    auto& group = table.add("models", abstract, CommandTable::Visibility::shown, [] {});
    group.require_subcommand(0, 1);
    auto& list = *group.add_subcommand("list", "List the transcription models: size, languages, and ★ for the recommended one.");
    list.set_help_flag("-h,--help", "Show help information.");
    list.callback([] { ModelCommands::list(std::cout); });

    auto id = std::make_shared<std::string>();
    auto& download = *group.add_subcommand("download", "Download a transcription model, so that it is ready offline.");
    download.set_help_flag("-h,--help", "Show help information.");
    download.add_option("id", *id, "Model id to download.")->required()->option_text("<id>");
    download.callback([id] {
        CommandProgram program;
        InterruptWatch interrupt;
        WhisperSpeechEngine engine;
        ModelCommands::download(*id,
                                {.mainQueue = program.queue(),
                                 .engine = engine,
                                 .hub = std::make_shared<ModelHubClient>(),
                                 .stop = interrupt.token()},
                                std::cout);
    });
}

} // namespace tovrin
