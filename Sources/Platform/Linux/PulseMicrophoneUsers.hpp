#pragma once

#include <functional>
#include <set>
#include <string>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/MicrophoneUsers.hpp"

namespace tovrin {

class PulseConnection;

// The applications recording on the sound server: its source-outputs that are not corked
// and do not record a monitor of an output, without this process's own streams. Each is named
// by the identity table from its process binary, else its application name, else the nearest
// ancestor process the table knows (a browser's audio service runs below the browser), else
// its binary as it stands. Reads block on the sound server; an unreachable server gives none.
class PulseMicrophoneUsers final : public MicrophoneUsers {
public:
    PulseMicrophoneUsers(PulseConnection& connection, MainQueue& mainQueue);

    void start(std::function<void()> onChange) override;
    std::set<std::string> current() override;

private:
    PulseConnection& m_connection;
    MainQueue& m_mainQueue;
    Connection m_observation;
};

} // namespace tovrin
