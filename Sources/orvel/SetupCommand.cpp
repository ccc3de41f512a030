#include "orvel/SetupCommand.hpp"

#include <iostream>

#include "OrvelCore/Commands/SetupFlow.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"
#include "Platform/Linux/LinuxDesktopFacilities.hpp"

namespace tovrin {

void SetupCommand::add(CommandTable& table) {
    table.add("setup", abstract, CommandTable::Visibility::shown, [] {
        LinuxDesktopFacilities facilities;
        SetupFlow::run({facilities, [](std::ostream& out) { WhisperTranscriber::migrateModels(out); }}, std::cout);
    });
}

} // namespace tovrin
