#include "orvel/RecordingsCommand.hpp"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "OrvelCore/Commands/RecordCommand.hpp"
#include "OrvelCore/Transcription/WhisperSpeechEngine.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "orvel/CommandProgram.hpp"

namespace tovrin {

void RecordingsCommand::add(CommandTable& table) {
    auto& group = table.add("recordings", abstract, CommandTable::Visibility::shown, [] {});
    group.require_subcommand(0, 1);

    struct TranscribeOptions {
        std::string id;
        std::string model;
    };
    auto options = std::make_shared<TranscribeOptions>();
    auto& transcribe = *group.add_subcommand(
        "transcribe", "Transcribe a recording with a model and print it, with timings. Writes nothing.");
    transcribe.set_help_flag("-h,--help", "Show help information.");
    transcribe.add_option("id", options->id, "The recording's folder name in ~/Videos/Tovrin.")
        ->required()
        ->option_text("<id>");
    transcribe
        .add_option("--model", options->model,
                    "Model id (tovrin models list). Defaults to a downloaded model (the recommended one first); "
                    "with none downloaded, the recommended model, which it downloads.")
        ->option_text("<model>");
    transcribe.callback([options] {
        CommandProgram program;
        SystemClock clock;
        WhisperSpeechEngine engine;
        FFmpegMediaReader reader;
        const std::string model = options->model.empty() ? RecordCommand::defaultTranscribeModel() : options->model;
        RecordCommand::transcribe(options->id, model,
                                  {.mainQueue = program.queue(),
                                   .clock = clock,
                                   .engine = engine,
                                   .hub = std::make_shared<ModelHubClient>(),
                                   .reader = reader},
                                  std::cout);
    });
}

} // namespace tovrin
