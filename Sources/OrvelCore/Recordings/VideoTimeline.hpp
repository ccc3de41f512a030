#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tovrin {

// The strip under a recording's video: its length as a track with the played part and a
// playhead, and one marker per timed task (grey once done, red while open). A click on the
// track or on a marker plays from that time. Only made for a length above 0.
class VideoTimeline {
public:
    struct Moment {
        double time = 0;
        std::string text;
    };
    // Where and how a moment's marker is drawn, in points of a strip of the given width.
    struct Marker {
        double centre = 0;
        double width = 0;
        double height = 0;
        bool done = false;
        bool above = false; // the focused moment's marker is drawn over the others
        std::string help;
        std::string accessibilityLabel;
    };

    static constexpr double height = 24;
    static constexpr double markerFrame = 24;
    static constexpr double trackHeight = 3;
    static constexpr double playheadSide = 10;

    VideoTimeline(double duration, std::vector<Moment> moments, std::set<std::string> done, double time,
                  std::optional<double> focused, bool playhead, std::function<void(double seconds)> seek);

    // `ratio` held to 0…1: below 0 and not a number give 0, above 1 (infinity too) gives 1.
    static double fraction(double ratio);
    // Points from the leading edge of a strip `width` wide.
    double position(double seconds, double width) const;
    double playedWidth(double width) const;
    double playheadCentre(double width) const { return position(m_time, width); }
    bool hasPlayhead() const { return m_playhead; }
    std::vector<Marker> markers(double width) const;

    // A click at `x` on the track plays from the time under it; nothing without a playhead.
    void tap(double x, double width) const;
    void activateMarker(std::size_t index) const;

    // The marker under the pointer. Leaving one clears it only while it is still that one,
    // so moving straight from a marker to the next keeps the newer.
    const std::optional<std::size_t>& hovered() const { return m_hovered; }
    void enterMarker(std::size_t index) { m_hovered = index; }
    void leaveMarker(std::size_t index);

    // The time and the fields that follow the player, updated by the owner.
    void setTime(double seconds) { m_time = seconds; }
    void setFocused(std::optional<double> seconds) { m_focused = seconds; }

private:
    double m_duration;
    std::vector<Moment> m_moments;
    std::set<std::string> m_done;
    double m_time;
    std::optional<double> m_focused;
    bool m_playhead;
    std::function<void(double)> m_seek;
    std::optional<std::size_t> m_hovered;
};

} // namespace tovrin
