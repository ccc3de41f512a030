#include "OrvelCore/Foundation/RecordingWriter.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace tovrin {
namespace {

std::string firstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Field 22 of /proc/<pid>/stat, the process's start after boot in clock ticks; none when the
// process does not exist. The second field (the command) may hold spaces and parentheses, so
// the fields are counted after its closing parenthesis.
std::optional<std::uint64_t> startTicksOf(long pid) {
    const std::string stat = firstLine("/proc/" + std::to_string(pid) + "/stat");
    const auto end = stat.rfind(')');
    if (end == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(end + 1));
    std::string field;
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) return std::nullopt;
    }
    try {
        return std::stoull(field);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string currentBootID() {
    return firstLine("/proc/sys/kernel/random/boot_id");
}

} // namespace

RecordingWriter RecordingWriter::current() {
    const long pid = static_cast<long>(::getpid());
    return {pid, startTicksOf(pid).value_or(0), currentBootID()};
}

std::optional<RecordingWriter> RecordingWriter::of(long pid) {
    const auto ticks = startTicksOf(pid);
    if (!ticks) return std::nullopt;
    return RecordingWriter{pid, *ticks, currentBootID()};
}

bool RecordingWriter::isRunning() const {
    if (pid <= 0 || bootID != currentBootID()) return false;
    const auto ticks = startTicksOf(pid);
    return ticks && *ticks == startTicks;
}

RecordingWriter RecordingWriter::fromJson(const Json& object) {
    RecordingWriter writer;
    json::read(object, "pid", writer.pid);
    json::read(object, "startTicks", writer.startTicks);
    json::read(object, "bootID", writer.bootID);
    return writer;
}

Json RecordingWriter::toJson() const {
    return Json{{"pid", pid}, {"startTicks", startTicks}, {"bootID", bootID}};
}

} // namespace tovrin
