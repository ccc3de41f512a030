#include "orvel/MenuSnapshotCommand.hpp"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/SilentExit.hpp"

#include <QGuiApplication>

#include "OrvelUI/MenuBar/MenuSnapshot.hpp"

namespace tovrin {

void MenuSnapshotCommand::add(CommandTable& table) {
    struct Options {
        std::string out;
        std::optional<std::string> spanish;
    };
    auto options = std::make_shared<Options>();
    auto& command = table.add(
        "menu-snapshot", "Write PNGs of the menu bar item and its menu on sample states (design loop).",
        CommandTable::Visibility::hidden, [options] {
            // Drawn offscreen, whatever display the terminal has.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "tovrin";
            static char* argv[] = {name, nullptr};
            QGuiApplication application(argc, argv);
            const auto spanish = options->spanish ? std::optional<std::filesystem::path>(*options->spanish)
                                                  : std::nullopt;
            if (const int status = MenuSnapshot::run(options->out, spanish, std::cerr); status != 0)
                throw SilentExit(status);
        });
    command.add_option("out", options->out, "Folder for the PNGs.")->required()->option_text("<out>");
    command.add_option("--spanish", options->spanish, "Spanish Localizable.strings, for the -es pictures.")
        ->option_text("<spanish>");
}

} // namespace tovrin
