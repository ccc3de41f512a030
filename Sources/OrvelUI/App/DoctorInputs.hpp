#pragma once

#include "OrvelCore/Commands/DoctorReport.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

// What the doctor and the start-up checks look at on this machine: the desktop's facilities,
// the settings file in use, the model catalogue's downloads and the agents on the disk.
DoctorReport::Inputs systemDoctorInputs(DesktopFacilities& facilities, MainQueue& mainQueue);

} // namespace tovrin
