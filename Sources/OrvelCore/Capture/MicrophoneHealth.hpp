#pragma once

#include <string>

#include "OrvelCore/Foundation/Dates.hpp"

namespace tovrin {

// The process's memory of microphones that gave no sound, so that later picks pass them
// over. Shared by recordings and dictation; every member is safe from any thread.
class MicrophoneHealth {
public:
    MicrophoneHealth() = delete;

    // Forgets every silent microphone (the user chose a microphone again).
    static void reset();

    // Remembers the microphone as silent from `date` on, and says so in the log.
    static void noteSilent(const std::string& uid, Date date);

    // True when the microphone was noted silent: in this run at all when `forSession` is set,
    // otherwise less than 600 s before `date` (an older record is dropped).
    static bool isSilent(const std::string& uid, Date date, bool forSession);
};

} // namespace tovrin
