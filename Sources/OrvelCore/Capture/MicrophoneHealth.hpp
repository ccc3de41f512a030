#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "OrvelCore/Foundation/Dates.hpp"

namespace tovrin {

// What this run has learned about its microphones: which gave no sound, so that later picks
// pass them over, and the name each was last seen under, so that a device that went away is
// still named as the user knew it. One is shared by recordings and dictation (the input
// devices own it); every member is safe from any thread.
class MicrophoneHealth {
public:
    // Forgets every silent microphone (the user chose a microphone again).
    void reset();

    // Remembers the microphone as silent from `date` on, and says so in the log.
    void noteSilent(const std::string& uid, Date date);

    // True when the microphone was noted silent: in this run at all when `forSession` is set,
    // otherwise less than 600 s before `date` (an older record is dropped).
    bool isSilent(const std::string& uid, Date date, bool forSession);

    // Remembers the name a device is seen under now.
    void noteName(const std::string& uid, const std::string& name);

    // The name the device was last seen under; its uid when it was never seen.
    std::string knownName(const std::string& uid) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Date> m_silentSince;  // when each microphone was last noted silent
    std::set<std::string> m_quarantined;        // every microphone noted silent in this run
    std::map<std::string, std::string> m_names; // the name each device was last seen under
};

} // namespace tovrin
