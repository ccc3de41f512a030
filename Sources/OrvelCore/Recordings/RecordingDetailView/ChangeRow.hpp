#pragma once

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/Meetings/MeetingIdentity.hpp"
#include "OrvelCore/Theme/Theme.hpp"

namespace tovrin {

// The tint behind a clickable row while the pointer is over it. It reaches `overhang` points
// beyond its content on the left and the right without moving the content: a host lays the
// tinted widget out that much wider on each side than the column its text lines up with.
struct HoverFill {
    static constexpr double overhang = 8;
    static constexpr double tintOpacity = 0.7;
    static constexpr DynamicColor tint = Theme::hoverFill;

    double radius = 7;
    bool hovering = false;

    void pointerEntered() { hovering = true; }
    void pointerLeft() { hovering = false; }
    // The opacity of the tint colour now: none while the pointer is elsewhere.
    std::optional<double> fillOpacity() const;
};

// A clickable row's tint: a hover fill with corners of 7 points when enabled, nothing otherwise.
struct OpenHover {
    static constexpr double radius = 7;
    bool enabled = false;

    std::optional<HoverFill> fill() const;
};

// One item that comes from a recording (a task, a line of an answer): an optional done box, a
// time stamp or an ordinal, the text with an optional caption, and an optional action that opens
// the recording. A row never changes its own data; its owner rebuilds it.
struct ChangeRow {
    std::string text;
    std::optional<double> time;
    std::optional<int> number;
    bool done = false;
    std::function<void()> toggle; // present: a done box is shown
    std::function<void(double seconds)> seek;
    std::optional<std::string> caption;
    std::function<void()> open; // present: the text opens the recording and the row tints on hover
    bool selectable = false;

    // Spacing between the box, the marker and the text column.
    static constexpr double spacing = 12;
    // The least width of the marker, which starts at its leading edge.
    static constexpr double markerMinWidth = 40;
    // Between the text and its caption.
    static constexpr double captionSpacing = 3;
    // Extra space between the wrapped lines of the text.
    static constexpr double lineSpacing = 5;
    static constexpr double verticalPadding = 11;
    // The done box's centre sits this far above the text's first baseline.
    static constexpr double checkBaselineRise = 4;
    static constexpr FontStyle textFont{14, FontStyle::Weight::regular, FontStyle::Design::standard};
    static constexpr FontStyle numberFont{12, FontStyle::Weight::medium, FontStyle::Design::monospaced};
    static constexpr FontStyle captionFont{12, FontStyle::Weight::regular, FontStyle::Design::standard};
    static constexpr DynamicColor numberColor = Theme::secondaryInk;
    static constexpr DynamicColor captionColor = Theme::secondaryInk;

    enum class Marker { none, time, number };
    // A time wins over a number; with neither no width is reserved.
    Marker marker() const;
    // The ordinal's digits as shown.
    std::string numberText() const;

    enum class TextMode { button, selectable, plain };
    // A row that opens its recording makes its text a button, never selectable.
    TextMode textMode() const;

    bool showsCheck() const { return static_cast<bool>(toggle); }
    bool struckThrough() const { return done; }
    DynamicColor textColor() const { return done ? Theme::secondaryInk : Theme::ink; }
    OpenHover hover() const { return {static_cast<bool>(open)}; }

    // What the time stamp does: seeks to the row's time.
    void seekToTime() const;
};

// The clickable header above a group of change rows: the recording's source icon (or the
// meeting's badge), its title and a short detail. The whole row, tint included, opens it.
struct ChangeSourceHeader {
    std::optional<std::string> bundleID;
    std::string title;
    std::optional<std::string> detail;
    std::optional<MeetingIdentity> meetingIdentity;
    std::function<void()> open;

    static constexpr const char* help = "Open the recording";
    static constexpr double iconSize = 16;
    static constexpr double iconSpacing = 12;
    static constexpr double titleSpacing = 8;
    static constexpr double minimumHeight = 28;
    static constexpr FontStyle titleFont{12, FontStyle::Weight::medium, FontStyle::Design::standard};
    static constexpr FontStyle detailFont{12, FontStyle::Weight::regular, FontStyle::Design::standard};
    static constexpr DynamicColor titleColor = Theme::secondaryInk;
    static constexpr DynamicColor detailColor = Theme::secondaryInk;

    // The icon: the meeting's badge when the meeting has one, else the application's icon.
    struct Icon {
        std::optional<MeetingIdentity::Badge> badge;
        std::optional<std::string> bundleID; // only when there is no badge

        bool operator==(const Icon&) const = default;
    };
    Icon icon() const;

    HoverFill hoverFill() const { return {OpenHover::radius, false}; }
};

} // namespace tovrin
