#include "OrvelCore/Recording/RecordingStateMarker.hpp"

#include <unistd.h>

#include <chrono>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

RecordingStateMarker::RecordingStateMarker(Clock& clock, Paths::Environment environment)
    : m_clock(clock)
    , m_environment(std::move(environment)) {}

std::filesystem::path RecordingStateMarker::file() const {
    return Paths::Layout::current(m_environment).new_.appSupport / std::string(fileName);
}

std::string_view RecordingStateMarker::phaseName(Phase phase) {
    switch (phase) {
    case Phase::starting: return "starting";
    case Phase::recording: return "recording";
    case Phase::stopping: return "stopping";
    }
    return "starting";
}

std::string RecordingStateMarker::text(long processID, Phase phase, const std::optional<std::string>& recording,
                                       long long since) {
    std::string text = "pid=" + std::to_string(processID) + "\n";
    text += "phase=" + std::string(phaseName(phase)) + "\n";
    text += "recording=" + recording.value_or("") + "\n";
    text += "since=" + std::to_string(since) + "\n";
    return text;
}

void RecordingStateMarker::write(Phase phase, const std::optional<std::string>& recording) const {
    const auto path = file();
    try {
        const auto since = std::chrono::duration_cast<std::chrono::seconds>(m_clock.now().time_since_epoch()).count();
        Paths::prepareDirectory(path.parent_path());
        writeFileAtomically(path, text(static_cast<long>(::getpid()), phase, recording, since), 0600,
                            LinkPolicy::replaceLink);
    } catch (const std::exception& error) {
        Log::warning("recording: cannot write " + std::string(fileName) + ": " + error.what());
    }
}

void RecordingStateMarker::remove() const {
    std::error_code ignored;
    std::filesystem::remove(file(), ignored);
}

} // namespace tovrin
