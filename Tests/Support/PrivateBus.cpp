#include "Support/PrivateBus.hpp"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tovrin {

PrivateBus::PrivateBus() {
    const auto config = m_folder / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=" << m_folder.path().string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow "
                             "send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\""
                             "/><allow own=\"*\"/></policy></busconfig>\n";
    const std::string command =
        "dbus-daemon --config-file='" + config.string() + "' --fork --print-address=1 --print-pid=1 2>/dev/null";
    FILE* output = ::popen(command.c_str(), "r");
    if (!output) return;
    char line[512];
    if (std::fgets(line, sizeof line, output)) address = std::string(line, std::strcspn(line, "\n"));
    if (std::fgets(line, sizeof line, output)) m_pid = std::atoi(line);
    ::pclose(output);
}

PrivateBus::~PrivateBus() {
    if (m_pid > 0) ::kill(m_pid, SIGTERM);
}

} // namespace tovrin
