#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tovrin {

// Screen geometry of the indicator panels, in screen points with y growing downwards.
struct IndicatorPoint {
    double x = 0;
    double y = 0;
    bool operator==(const IndicatorPoint&) const = default;
};

struct IndicatorRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double midX() const { return x + width / 2; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool contains(IndicatorPoint point) const {
        return point.x >= x && point.x < maxX() && point.y >= y && point.y < maxY();
    }
    // The overlap of two rectangles; empty (zero area) when they do not meet.
    IndicatorRect intersected(const IndicatorRect& other) const;
    double area() const { return width * height; }
    bool operator==(const IndicatorRect&) const = default;
};

// The floating window that carries one pill: frameless, above other windows, on every
// desktop, never in the task bar. The view it hosts draws the indicator's model.
class IndicatorPanel {
public:
    virtual ~IndicatorPanel() = default;

    virtual IndicatorRect frame() const = 0;
    virtual void setOrigin(IndicatorPoint origin) = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual bool isVisible() const = 0;
    // Shows the panel above other windows without taking the keyboard focus.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // Whether pointer events pass through the panel to the windows under it.
    virtual void setIgnoresMouse(bool ignores) = 0;

    // After every move of the panel: by `setOrigin`, or by the user dragging it.
    std::function<void()> onMoved;
};

// The screens as the indicator places panels on them.
class ScreenLayout {
public:
    struct Screen {
        IndicatorRect frame;
        IndicatorRect visibleFrame; // without panels and docks of the desktop
    };

    virtual ~ScreenLayout() = default;
    // In the desktop's order; the main screen first.
    virtual std::vector<Screen> screens() const = 0;
    virtual IndicatorPoint pointer() const = 0;
};

class LiveMeeting;

// The floating window beside the recording pill that shows a meeting's live transcript.
class TranscriptPanel : public IndicatorPanel {
public:
    // Shows `meeting`; the view is made anew only for another meeting than the one shown.
    virtual void host(std::shared_ptr<LiveMeeting> meeting) = 0;
    // The pointer entered (true) or left (false) the panel.
    std::function<void(bool inside)> onHover;
};

class RecordingIndicator;
class ThemeAppearance;

// What the indicators of one process share, made once by the composition root: how panels
// are made, the screens, and the frame of the visible recording pill, beside which the
// dictation pill sits. Main thread only.
struct IndicatorSurfaces {
    // Makes the panel of an indicator, hosting its view; none leaves the indicator without one.
    std::function<std::unique_ptr<IndicatorPanel>(RecordingIndicator&)> makePanel;
    // Makes the live transcript's panel of the recording indicator; none: no transcript.
    std::function<std::unique_ptr<TranscriptPanel>(RecordingIndicator&)> makeTranscriptPanel;
    ScreenLayout* screens = nullptr;
    ThemeAppearance* appearance = nullptr; // the reduce-motion setting; none: motion on
    std::optional<IndicatorRect> recordingPillFrame;
    RecordingIndicator* dictationIndicator = nullptr;
};

} // namespace tovrin
