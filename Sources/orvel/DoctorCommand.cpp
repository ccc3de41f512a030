#include "orvel/DoctorCommand.hpp"

#include <iostream>

#include "OrvelCore/Commands/DoctorReport.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "OrvelUI/App/DoctorInputs.hpp"
#include "Platform/Linux/EdsLocalCalendars.hpp"
#include "Platform/Linux/LinuxDesktopFacilities.hpp"
#include "orvel/CommandProgram.hpp"

namespace tovrin {

void DoctorCommand::add(CommandTable& table) {
    table.add("doctor", abstract, CommandTable::Visibility::shown, [] {
        CommandProgram program;
        LinuxDesktopFacilities facilities;
        auto inputs = systemDoctorInputs(facilities, program.queue());
        // Only the doctor waits for the calendar store: its first start can take seconds.
        inputs.localCalendars = [&program]() -> DoctorReport::CalendarStoreFinding {
            if (!EdsLocalCalendars::sessionBus()) return {.calendars = std::nullopt, .sessionBus = false};
            EdsLocalCalendars calendars(program.queue());
            return {.calendars = calendars.calendarCount()};
        };
        const auto checks = DoctorReport::run(std::nullopt, inputs);
        DoctorReport::print(checks, std::cout);
        if (!DoctorReport::allOK(checks)) throw SilentExit(1);
    });
}

} // namespace tovrin
