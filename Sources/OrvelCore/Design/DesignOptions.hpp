#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// What `tovrin design-snapshot` was asked for.
struct DesignOptions {
    std::string out;
    std::optional<std::string> recording;
    std::optional<std::string> notes;
    bool column = false;
    bool dictation = false;
    bool recordingView = false;
    bool agenda = false;
    bool agendaMotion = false;
    bool agendaDays = false;
    bool meetingWidgets = false;
    bool account = false;
    bool sourceLifetime = false;
    bool calendarDistribution = false;
    std::optional<std::string> calendarAuth;
    bool trashConfirmation = false;
    std::optional<std::string> meetingIdentityImages;
};

// The usage error of the options, checked before anything runs; none when they can run.
std::optional<std::string> designUsageError(const DesignOptions& options);
inline constexpr std::string_view calendarAuthUsage = "calendar-auth must be google or outlook";

// The first self-check asked for, as its command-line spelling ("--trash-confirmation");
// none when the design pictures are asked for.
std::optional<std::string> requestedProbe(const DesignOptions& options);

// The scene group a pass runs: the first that the options and the sample workspace allow.
enum class DesignGroup {
    account,
    meetingWidgets,
    agendaDays,
    agendaMotion,
    agenda,
    dictation,
    column,
    recordingView,
    copiedRecording,
    home,
};

struct DesignWorkspaceState {
    bool longSamples = false;     // the long screen and audio samples were written
    bool copiedRecording = false; // the --recording folder was copied into the library
};

DesignGroup selectDesignGroup(const DesignOptions& options, DesignWorkspaceState state);
std::string_view designGroupName(DesignGroup group);

} // namespace tovrin
