#include "orvel/DoctorCommand.hpp"

#include <iostream>

#include "OrvelCore/Commands/DoctorReport.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelUI/App/DoctorInputs.hpp"
#include "Platform/Linux/LinuxDesktopFacilities.hpp"
#include "orvel/CommandProgram.hpp"

namespace tovrin {

void DoctorCommand::add(CommandTable& table) {
    table.add("doctor", abstract, CommandTable::Visibility::shown, [] {
        CommandProgram program;
        LinuxDesktopFacilities facilities;
        const auto checks = DoctorReport::run(std::nullopt, systemDoctorInputs(facilities, program.queue()));
        DoctorReport::print(checks, std::cout);
        if (!DoctorReport::allOK(checks)) throw SilentExit(1);
    });
}

} // namespace tovrin
