#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/MenuBar/IndicatorModel.hpp"
#include "OrvelCore/Theme/BrandMark.hpp"

namespace tovrin {

// The live sound levels of a pill as 22 bars on a canvas that may reach past the view on
// both sides. Geometry in points, y growing downwards; the widget only fills what it gets.
namespace PillWaveform {

enum class Role { microphone, system, dash };

struct Bar {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double radius = 0; // fully rounded ends, or 0 for the flat dash
    Role role = Role::microphone;
    double opacity = 1; // multiplies the role's colour
    bool operator==(const Bar&) const = default;
};

// A list that is absent draws nothing of its source; a short list reads as silence past its end.
using Levels = std::optional<std::span<const float>>;

inline constexpr int barCount = 22;
inline constexpr double gap = 1.2;

// The bars of a canvas `width` × `height`, oldest on the left; the microphone bar of a slot
// comes before its system bar.
std::vector<Bar> bars(Levels microphone, Levels system, double width, double height);

// The edge fade across the canvas: positions 0 to 1 with the mask's opacity.
struct FadeStop {
    double position = 0;
    double opacity = 0;
    bool operator==(const FadeStop&) const = default;
};
std::array<FadeStop, 6> fade(double width);

} // namespace PillWaveform

// The scale of a pill control's label: shrunk while pressed, unless motion is reduced.
double pillPressScale(bool pressed, bool reduceMotion);

// What the recording pill shows, from its model.
struct RecordingPillContent {
    std::string title;
    std::string subtitle;
    std::string elapsed;
    std::string sourceTooltip;
    bool attention = false; // the amber look: tinted surface, caution texts and bars
    MarkLook mark;
    bool micSymbol = false;          // an audio-only recording
    bool showsMicrophone = false;    // the microphone's levels are drawn
    bool showsSystem = false;        // the system audio's levels are drawn
    bool highlighted = false;        // the transcript is open
    bool reportsHover = false;       // pointer enter and leave reach the controller
    std::string levelTooltip;
    std::string stopHelp;
    std::string stopLabel;
    std::string groupLabel;          // the identity group for assistive technologies
    std::string pillLabel;
    std::string transcriptAction;    // the pill's one named accessibility action
    bool transcriptActionWorks = false;
    bool operator==(const RecordingPillContent&) const = default;
};

RecordingPillContent recordingPillContent(const IndicatorModel& model);

// What the reminder of a meeting about to start shows at `now`.
struct MeetingReminderContent {
    std::string title;
    std::string timing; // start time, " · ", the countdown
    std::string tooltip;
    std::string groupLabel;
    std::string buttonTitle;
    std::string buttonLabel;
    std::string closeLabel;
    bool operator==(const MeetingReminderContent&) const = default;
};

MeetingReminderContent meetingReminderContent(const AgendaMeeting& meeting, Date now);
// How often the reminder's countdown is drawn anew, in seconds.
inline constexpr double reminderTick = 15;

// The offer to record a call found in `appName`.
struct OfferPillContent {
    std::string title;
    std::string subtitle;
    std::string buttonTitle;
    std::string buttonTooltip;
    std::string closeTooltip;
    std::string closeLabel;
    bool operator==(const OfferPillContent&) const = default;
};

OfferPillContent offerPillContent(const std::string& appName);

// What the dictation pill shows for the model's mode and outcome.
struct DictationPillContent {
    enum class Icon { mark, spinner, checkmark, bubble, tray };
    enum class Tint { brand, success, accent };
    enum class Trailing { none, waveform, show, copy };

    Icon icon = Icon::mark;
    Tint tint = Tint::brand;
    double iconSize = 0; // points of a symbol; 0 for the mark and the spinner
    std::string title;
    std::string subtitle;
    std::string groupLabel;
    Trailing trailing = Trailing::none;
    double waveformWidth = 0;
    bool stopButton = false; // after the waveform, while hands-free
    std::string buttonTitle;
    std::string stopHelp;
    std::string stopLabel;
    double trailingInset = 15;
    bool operator==(const DictationPillContent&) const = default;
};

DictationPillContent dictationPillContent(const IndicatorModel& model);

// Fixed sizes of the pills, in points.
namespace PillSize {
inline constexpr double height = 44;
inline constexpr double recordingWidth = 320;
inline constexpr double reminderWidth = 480;
inline constexpr double offerWidth = 320;
inline constexpr double dictationWidth = 288;
} // namespace PillSize

} // namespace tovrin
