#include "orvel/EvidenceCommandLine.hpp"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "OrvelCore/Evidence/EvidenceCommand.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Theme/AudioPeaksStore.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "orvel/CommandProgram.hpp"

#include <QGuiApplication>

#include "OrvelUI/Evidence/QtEvidenceRenderer.hpp"

namespace tovrin {

void EvidenceCommandLine::add(CommandTable& table) {
    auto options = std::make_shared<EvidenceCommand::Options>();
    auto& command = table.add("evidence", abstract, CommandTable::Visibility::shown, [options] {
        // Drawn offscreen, whatever display the terminal has.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tovrin";
        static char* argv[] = {name, nullptr};
        std::unique_ptr<QGuiApplication> application;
        if (QCoreApplication::instance() == nullptr) application = std::make_unique<QGuiApplication>(argc, argv);
        CommandProgram program;
        FFmpegMediaReader reader;
        QtEvidenceRenderer renderer(reader);
        AudioPeaksStore peaks(program.queue(), reader);
        const EvidenceTools tools{
            .renderer = renderer,
            .mainQueue = program.queue(),
            .peaks =
                [&peaks](const std::filesystem::path& file, std::function<void(std::optional<AudioPeaks>)> answer) {
                    peaks.peaks(file, std::move(answer));
                },
            .scratchParent =
                ScratchFolder::parentFolder(Paths::processEnvironment, std::filesystem::temp_directory_path())};
        const RecordingLibrary library{
            Paths::Layout::folder(Paths::Layout::current(), Paths::Layout::Folder::recordings)};
        EvidenceCommand::run(*options, library, tools, std::cout);
    });
    command.footer(discussion);
    command.add_option("id", options->id, "The recording's folder name in ~/Videos/Tovrin.")
        ->required()
        ->option_text("<id>");
    command.add_flag("--gif", options->gif, "Also make a GIF of the seconds around each item.");
    command.add_option("--item", options->item, "Only this item, numbered from 1 in the summary's order.")
        ->option_text("<item>");
    command.add_flag("--zip", options->zip, "Zip everything into one file instead.");
    command.add_option("--out", options->output, "Copy the files into this folder.")->option_text("<out>");
}

} // namespace tovrin
