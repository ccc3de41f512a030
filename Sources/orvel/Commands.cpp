#include "orvel/Commands.hpp"

#include "orvel/NotesCommands.hpp"
#include "orvel/RunCommand.hpp"

namespace tovrin {

void addCommands(CommandTable& table) {
    // In this order: run (the default), record, recordings, evidence, team, setup, doctor,
    // models, install; then the hidden developer commands design-snapshot, menu-snapshot,
    // notes, live-notes and speakers. Each adds itself with one line here.
    RunCommand::add(table, RunCommand::Actions::program());
    NotesCommands::add(table);
}

} // namespace tovrin
