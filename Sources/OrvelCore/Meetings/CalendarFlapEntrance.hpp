#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"

namespace tovrin {

class MeetingAgenda;

// Drives the day flap's entrance: each arming lets the flap play once, for 0.9 s, and anything
// that takes the window away from the user (closing, hiding, minimising it, another window or
// application taking the focus) ends a running entrance for good. Every assignment of a
// published value is emitted, also when the value does not change, because the design tools
// count assignments. Main thread only.
class CalendarFlapEntrance {
public:
    // The window the entrance plays in, as the interface sees it.
    class Window {
    public:
        virtual ~Window() = default;
        // The window exists on screen: shown and not minimised.
        virtual bool isShown() const = 0;
    };

    struct Environment {
        MainQueue& mainQueue;
        Clock& clock;
        // Whether this application is the active one; none counts as active.
        std::function<bool()> applicationActive;
    };

    static constexpr std::chrono::milliseconds duration{900};

    explicit CalendarFlapEntrance(Environment environment);
    ~CalendarFlapEntrance();
    CalendarFlapEntrance(const CalendarFlapEntrance&) = delete;
    CalendarFlapEntrance& operator=(const CalendarFlapEntrance&) = delete;

    int epoch() const { return m_epoch; }
    std::optional<Clock::WallTime> started() const { return m_started; }
    // How far the running entrance is, in seconds; none when none runs. Measured by the
    // clock's uptime, so that a wall clock held still or set back does not stop the cards.
    std::optional<double> runningSeconds() const;
    bool pending() const { return m_pending; }
    bool consumed() const { return m_consumed; }
    std::optional<double> previewElapsed() const { return m_previewElapsed; }
    bool previewReducedMotion() const { return m_previewReducedMotion; }

    // A frozen elapsed time in seconds shows the entrance at that moment and keeps `play` from
    // starting anything; none lets it run live.
    void setPreviewElapsed(std::optional<double> seconds);
    void setPreviewReducedMotion(bool reduced);
    // Whether this application is the active one, as the interface tells; none counts as active.
    void setApplicationActive(std::function<bool()> active) { m_environment.applicationActive = std::move(active); }

    // Readies one entrance in `window`, ending the running one first.
    void arm(std::weak_ptr<const Window> window);
    // Plays the armed entrance once. `windowShown` overrides the check of the remembered
    // window and the application's state.
    void play(bool reduceMotion, std::optional<bool> windowShown);
    // Ends the running entrance, and the armed one with it.
    void cancel();

    // The entrance follows the agenda's meetings: a different list ends a running entrance,
    // while an armed one that has not played yet stays ready.
    static void observe(MeetingAgenda& agenda, CalendarFlapEntrance& entrance);

    // Events the interface forwards. A window event counts only for the armed window.
    void applicationWillResignActive();
    void windowWentAway(const Window& window);

    // `started` as a publisher: the current value at once, then every assignment.
    [[nodiscard]] Connection subscribeStarted(std::function<void(std::optional<Clock::WallTime>)> slot);

    Signal<int> epochChanged;
    Signal<std::optional<Clock::WallTime>> startedChanged;
    Signal<bool> pendingChanged;
    Signal<std::optional<double>> previewElapsedChanged;
    Signal<bool> previewReducedMotionChanged;

private:
    void setStarted(std::optional<Clock::WallTime> started);
    void setPending(bool pending);
    void dropFinish();
    bool rememberedWindowShown() const;

    Environment m_environment;
    int m_epoch = 0;
    std::optional<Clock::WallTime> m_started;
    Clock::Uptime m_startedUptime{};
    bool m_pending = true;
    bool m_consumed = false;
    std::optional<double> m_previewElapsed;
    bool m_previewReducedMotion = false;
    std::weak_ptr<const Window> m_window;
    std::optional<MainQueue::TimerID> m_finish;
    Connection m_agendaChanges;
    std::vector<AgendaMeeting> m_seenMeetings;
};

// How one digit card of the day flap is posed at a moment of the entrance.
struct CalendarDayFlapPose {
    std::string current;
    std::string next;
    bool upper = false; // the upper half is the one turning
    double degrees = 0;

    bool operator==(const CalendarDayFlapPose&) const = default;
};

namespace CalendarDayFlap {

// The pose of the card showing `digit` at `position` (0 the tens on the left, 1 the units)
// `elapsed` seconds into the entrance. Times are counted in whole milliseconds, so that a
// moment on a stage's boundary has one answer whatever rounding brought it there.
CalendarDayFlapPose phase(int digit, int position, double elapsed, bool reduceMotion);

// The two digits of a day of the month, tens first.
std::pair<int, int> digits(int dayOfMonth);

} // namespace CalendarDayFlap

} // namespace tovrin
