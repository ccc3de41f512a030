#include "Platform/Linux/PulseMicrophoneUsers.hpp"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "OrvelCore/Processing/MeetingApp.hpp"
#include "Platform/Linux/PulseConnection.hpp"

namespace tovrin {
namespace {

struct Stream {
    std::uint32_t source = PA_INVALID_INDEX;
    std::string binary;
    std::string applicationName;
    std::optional<int> processID;
};

struct Gathered {
    std::set<std::uint32_t> monitors;
    std::vector<Stream> streams;
};

std::string property(const pa_proplist* list, const char* key) {
    const char* value = pa_proplist_gets(list, key);
    return value ? value : "";
}

std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isKnown(const std::string& identity) {
    return !identity.empty() && MeetingApp::identities(identity).size() > 1;
}

// The parent of a process and the name of its executable, from /proc.
std::optional<int> parentOf(int processID) {
    std::ifstream stat("/proc/" + std::to_string(processID) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return std::nullopt;
    const auto close = text.rfind(')'); // the command name may hold spaces and parentheses
    if (close == std::string::npos || close + 4 > text.size()) return std::nullopt;
    const auto fields = std::string_view(text).substr(close + 4); // after ") S "
    return number(fields.substr(0, fields.find(' ')));
}

std::string executableName(int processID) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
    if (!error) return target.filename().string();
    std::ifstream comm("/proc/" + std::to_string(processID) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string identityOf(const Stream& stream) {
    if (isKnown(stream.binary)) return MeetingApp::bundleID(stream.binary);
    if (isKnown(stream.applicationName)) return MeetingApp::bundleID(stream.applicationName);
    std::optional<int> process = stream.processID ? parentOf(*stream.processID) : std::nullopt;
    for (int depth = 0; process && *process > 1 && depth < 16; ++depth) {
        const std::string name = executableName(*process);
        if (isKnown(name)) return MeetingApp::bundleID(name);
        process = parentOf(*process);
    }
    return MeetingApp::bundleID(stream.binary.empty() ? stream.applicationName : stream.binary);
}

} // namespace

PulseMicrophoneUsers::PulseMicrophoneUsers(PulseConnection& connection, MainQueue& mainQueue)
    : m_connection(connection)
    , m_mainQueue(mainQueue) {}

void PulseMicrophoneUsers::start(std::function<void()> onChange) {
    try {
        // A stream that starts or ends is heard of at once, not at the next periodic pass.
        m_observation = m_connection.observe([this, onChange = std::move(onChange)] { m_mainQueue.post(onChange); },
                                             PulseConnection::Events::recordingStreams);
    } catch (const std::exception&) {
        // No sound server now: the periodic passes still ask.
    }
}

std::set<std::string> PulseMicrophoneUsers::current() {
    Gathered gathered;
    try {
        m_connection.withContext([&](pa_context* context) {
            m_connection.wait(pa_context_get_source_info_list(
                context,
                [](pa_context*, const pa_source_info* info, int end, void* data) {
                    if (end || !info || info->monitor_of_sink == PA_INVALID_INDEX) return;
                    static_cast<Gathered*>(data)->monitors.insert(info->index);
                },
                &gathered));
            m_connection.wait(pa_context_get_source_output_info_list(
                context,
                [](pa_context*, const pa_source_output_info* info, int end, void* data) {
                    if (end || !info || info->corked) return;
                    Stream stream;
                    stream.source = info->source;
                    stream.binary = property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
                    stream.applicationName = property(info->proplist, PA_PROP_APPLICATION_NAME);
                    stream.processID = number(property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID));
                    static_cast<Gathered*>(data)->streams.push_back(std::move(stream));
                },
                &gathered));
        });
    } catch (const std::exception&) {
        return {};
    }
    const int self = static_cast<int>(getpid());
    std::set<std::string> users;
    for (const Stream& stream : gathered.streams) {
        if (gathered.monitors.contains(stream.source)) continue;
        if (stream.processID == self) continue;
        const std::string identity = identityOf(stream);
        if (!identity.empty()) users.insert(identity);
    }
    return users;
}

} // namespace tovrin
