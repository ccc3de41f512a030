#include "OrvelCore/Capture/MicrophoneHealth.hpp"

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

namespace {

constexpr auto recentLimit = std::chrono::seconds(600);

} // namespace

void MicrophoneHealth::reset() {
    std::lock_guard lock(m_mutex);
    m_silentSince.clear();
    m_quarantined.clear();
}

void MicrophoneHealth::noteSilent(const std::string& uid, Date date) {
    {
        std::lock_guard lock(m_mutex);
        m_silentSince[uid] = date;
        m_quarantined.insert(uid);
    }
    Log::warning("microphone: no sound from " + uid + "; not opened again this session unless chosen again");
}

bool MicrophoneHealth::isSilent(const std::string& uid, Date date, bool forSession) {
    std::lock_guard lock(m_mutex);
    if (forSession) return m_quarantined.contains(uid);
    const auto found = m_silentSince.find(uid);
    if (found == m_silentSince.end()) return false;
    if (date - found->second < recentLimit) return true;
    m_silentSince.erase(found);
    return false;
}

void MicrophoneHealth::noteName(const std::string& uid, const std::string& name) {
    std::lock_guard lock(m_mutex);
    m_names[uid] = name;
}

std::string MicrophoneHealth::knownName(const std::string& uid) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_names.find(uid);
    return found == m_names.end() ? uid : found->second;
}

} // namespace tovrin
