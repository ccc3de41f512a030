#pragma once

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// The recording commands of the URL scheme, handed to the recording controller. Reading
// them from a URL is the application shell's. Main thread only.
class RecordingURLHandler {
public:
    enum class Command { start, stop, toggle, pick, audio, recordings, snapshot, indicatorSnapshot };

    explicit RecordingURLHandler(std::function<void(Command)> handler)
        : m_handler(std::move(handler)) {}

    void handle(Command command) {
        if (m_handler) m_handler(command);
    }

    // Opens a recording (none: the home list) at a moment in seconds, in the team view or not.
    std::function<void(std::optional<std::string> recording, std::optional<double> seek, bool team)> onOpen;
    // A team join link.
    std::function<void(const std::string& url)> onJoin;

private:
    std::function<void(Command)> m_handler;
};

template <>
struct RawValues<RecordingURLHandler::Command> {
    using Command = RecordingURLHandler::Command;
    static constexpr std::array cases{
        std::pair{Command::start, std::string_view("start")},
        std::pair{Command::stop, std::string_view("stop")},
        std::pair{Command::toggle, std::string_view("toggle")},
        std::pair{Command::pick, std::string_view("pick")},
        std::pair{Command::audio, std::string_view("audio")},
        std::pair{Command::recordings, std::string_view("recordings")},
        std::pair{Command::snapshot, std::string_view("snapshot")},
        std::pair{Command::indicatorSnapshot, std::string_view("indicatorSnapshot")},
    };
};

} // namespace tovrin
