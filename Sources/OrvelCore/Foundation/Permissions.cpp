#include "OrvelCore/Foundation/Permissions.hpp"

#include <string>
#include <vector>

#include "OrvelCore/Foundation/DetachedProcess.hpp"

namespace tovrin {
namespace {

void openSoundSettings() {
    if (auto settings = findProgram("gnome-control-center")) {
        spawnDetached({settings->string(), "sound"});
        return;
    }
    if (auto volumeControl = findProgram("pavucontrol")) spawnDetached({volumeControl->string(), "--tab=4"});
}

} // namespace

void Permissions::perform(Step step) {
    switch (step) {
    case Step::openMicrophoneSettings: openSoundSettings(); return;
    case Step::openScreenRecordingSettings: return;
    }
}

} // namespace tovrin
