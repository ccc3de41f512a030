#include "OrvelCore/Capture/MicrophoneHealth.hpp"

#include <map>
#include <mutex>
#include <set>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

namespace {

constexpr auto recentLimit = std::chrono::seconds(600);

struct Memory {
    std::mutex mutex;
    std::map<std::string, Date> times; // when each microphone was last noted silent
    std::set<std::string> quarantined; // every microphone noted silent in this run
};

Memory& memory() {
    static Memory shared;
    return shared;
}

} // namespace

void MicrophoneHealth::reset() {
    Memory& state = memory();
    std::lock_guard lock(state.mutex);
    state.times.clear();
    state.quarantined.clear();
}

void MicrophoneHealth::noteSilent(const std::string& uid, Date date) {
    {
        Memory& state = memory();
        std::lock_guard lock(state.mutex);
        state.times[uid] = date;
        state.quarantined.insert(uid);
    }
    Log::warning("microphone: no sound from " + uid + "; not opened again this session unless chosen again");
}

bool MicrophoneHealth::isSilent(const std::string& uid, Date date, bool forSession) {
    Memory& state = memory();
    std::lock_guard lock(state.mutex);
    if (forSession) return state.quarantined.contains(uid);
    const auto found = state.times.find(uid);
    if (found == state.times.end()) return false;
    if (date - found->second < recentLimit) return true;
    state.times.erase(found);
    return false;
}

} // namespace tovrin
