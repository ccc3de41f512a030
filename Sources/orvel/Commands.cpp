#include "orvel/Commands.hpp"

#include "orvel/DesignSnapshotCommand.hpp"
#include "orvel/DoctorCommand.hpp"
#include "orvel/EvidenceCommandLine.hpp"
#include "orvel/InstallCommand.hpp"
#include "orvel/MenuSnapshotCommand.hpp"
#include "orvel/ModelsCommand.hpp"
#include "orvel/NotesCommands.hpp"
#include "orvel/RecordCommandLine.hpp"
#include "orvel/RecordingsCommand.hpp"
#include "orvel/RunCommand.hpp"
#include "orvel/SetupCommand.hpp"
#include "orvel/TeamCommandLine.hpp"

namespace tovrin {

void addCommands(CommandTable& table) {
    // In this order: run (the default), record, recordings, evidence, team, setup, doctor,
    // models, install; then the hidden developer commands design-snapshot, menu-snapshot,
    // notes, live-notes and speakers. Each adds itself with one line here.
    RunCommand::add(table, RunCommand::Actions::program());
    RecordCommandLine::add(table);
    RecordingsCommand::add(table);
    EvidenceCommandLine::add(table);
    TeamCommandLine::add(table);
    SetupCommand::add(table);
    DoctorCommand::add(table);
    ModelsCommand::add(table);
    InstallCommand::add(table);
    DesignSnapshotCommand::add(table);
    MenuSnapshotCommand::add(table);
    NotesCommands::add(table);
}

} // namespace tovrin
