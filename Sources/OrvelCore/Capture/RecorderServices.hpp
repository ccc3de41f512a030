#pragma once

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/AudioDevices.hpp"
#include "OrvelCore/Platform/AudioSource.hpp"
#include "OrvelCore/Platform/CapturePermissions.hpp"
#include "OrvelCore/Platform/MediaWriter.hpp"
#include "OrvelCore/Platform/ScreenSource.hpp"

namespace tovrin {

// The platform facilities a recorder records with, made once by the composition root.
struct RecorderServices {
    MainQueue& mainQueue;
    Clock& clock;
    AudioSource& audio;
    AudioDevices& devices;
    ScreenSource& screens;
    MediaWriterFactory& writers;
    CapturePermissions& permissions;
};

} // namespace tovrin
