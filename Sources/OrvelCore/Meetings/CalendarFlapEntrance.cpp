#include "OrvelCore/Meetings/CalendarFlapEntrance.hpp"

#include <array>
#include <cmath>

#include "OrvelCore/Meetings/MeetingAgenda.hpp"

namespace tovrin {

CalendarFlapEntrance::CalendarFlapEntrance(Environment environment)
    : m_environment(std::move(environment)) {}

CalendarFlapEntrance::~CalendarFlapEntrance() { dropFinish(); }

void CalendarFlapEntrance::setPreviewElapsed(std::optional<double> seconds) {
    m_previewElapsed = seconds;
    previewElapsedChanged.emit(seconds);
}

void CalendarFlapEntrance::setPreviewReducedMotion(bool reduced) {
    m_previewReducedMotion = reduced;
    previewReducedMotionChanged.emit(reduced);
}

void CalendarFlapEntrance::arm(std::weak_ptr<const Window> window) {
    cancel();
    m_window = std::move(window);
    m_consumed = false;
    setPending(true);
    ++m_epoch;
    epochChanged.emit(m_epoch);
}

void CalendarFlapEntrance::play(bool reduceMotion, std::optional<bool> windowShown) {
    if (m_previewElapsed || m_consumed) return;
    m_consumed = true;
    setPending(false);
    if (reduceMotion) return;
    const bool shown = windowShown ? *windowShown : rememberedWindowShown();
    if (!shown) return;
    m_startedUptime = m_environment.clock.uptime();
    setStarted(m_environment.clock.now());
    m_finish = m_environment.mainQueue.after(duration, [this] {
        m_finish.reset();
        cancel();
    });
}

std::optional<double> CalendarFlapEntrance::runningSeconds() const {
    if (!m_started) return std::nullopt;
    return secondsOf(m_environment.clock.uptime() - m_startedUptime);
}

bool CalendarFlapEntrance::rememberedWindowShown() const {
    const bool active = !m_environment.applicationActive || m_environment.applicationActive();
    const auto window = m_window.lock();
    return active && window && window->isShown();
}

void CalendarFlapEntrance::cancel() {
    dropFinish();
    setStarted(std::nullopt);
    m_consumed = true;
    setPending(false);
}

void CalendarFlapEntrance::observe(MeetingAgenda& agenda, CalendarFlapEntrance& entrance) {
    entrance.m_seenMeetings = agenda.meetings();
    entrance.m_agendaChanges = agenda.changed.connect([&agenda, &entrance] {
        if (agenda.meetings() == entrance.m_seenMeetings) return;
        entrance.m_seenMeetings = agenda.meetings();
        if (!entrance.m_started) return;
        entrance.cancel();
    });
}

void CalendarFlapEntrance::applicationWillResignActive() { cancel(); }

void CalendarFlapEntrance::windowWentAway(const Window& window) {
    const auto armed = m_window.lock();
    if (armed.get() != &window) return;
    cancel();
}

Connection CalendarFlapEntrance::subscribeStarted(std::function<void(std::optional<Clock::WallTime>)> slot) {
    slot(m_started);
    return startedChanged.connect(std::move(slot));
}

void CalendarFlapEntrance::setStarted(std::optional<Clock::WallTime> started) {
    m_started = started;
    startedChanged.emit(started);
}

void CalendarFlapEntrance::setPending(bool pending) {
    m_pending = pending;
    pendingChanged.emit(pending);
}

void CalendarFlapEntrance::dropFinish() {
    if (!m_finish) return;
    m_environment.mainQueue.cancel(*m_finish);
    m_finish.reset();
}

namespace CalendarDayFlap {

namespace {

int wrappedDigit(int digit) { return ((digit % 10) + 10) % 10; }

std::string text(int digit) { return std::to_string(wrappedDigit(digit)); }

// The turn within one stage, `p` from 0 to 1: the upper half falls to the horizontal, then
// the lower half swings down past it and settles with a small overshoot.
std::pair<bool, double> turn(double p) {
    double degrees = 0;
    bool upper = false;
    if (p < 0.4) {
        upper = true;
        degrees = -90.0 * std::pow(p / 0.4, 2.2);
    } else if (p < 0.8) {
        degrees = 88.0 * std::pow(1.0 - (p - 0.4) / 0.4, 2.1) + 2.0;
    } else {
        degrees = 2.0 * std::pow(1.0 - (p - 0.8) / 0.2, 3.0);
    }
    if (degrees == 0) degrees = 0; // never a negative zero
    return {upper, degrees};
}

} // namespace

CalendarDayFlapPose phase(int digit, int position, double elapsed, bool reduceMotion) {
    const std::string settled = text(digit);
    if (reduceMotion) return {settled, settled, false, 0};

    const long long now = std::isfinite(elapsed) ? std::llround(elapsed * 1000.0) : 0;
    const long long release = position == 0 ? 24 : 68;
    const std::array<long long, 3> stages = position == 0 ? std::array<long long, 3>{270, 280, 270}
                                                          : std::array<long long, 3>{280, 270, 270};
    if (now < release) return {"", "", false, 0};

    const std::array<std::string, 4> faces{"", text(digit + 8), text(digit + 9), settled};
    long long stageStart = release;
    for (std::size_t stage = 0; stage < stages.size(); ++stage) {
        const long long stageEnd = stageStart + stages[stage];
        if (now < stageEnd) {
            const double p = static_cast<double>(now - stageStart) / static_cast<double>(stages[stage]);
            const auto [upper, degrees] = turn(p);
            return {faces[stage], faces[stage + 1], upper, degrees};
        }
        stageStart = stageEnd;
    }
    return {settled, settled, false, 0};
}

std::pair<int, int> digits(int dayOfMonth) { return {(dayOfMonth / 10) % 10, dayOfMonth % 10}; }

} // namespace CalendarDayFlap

} // namespace tovrin
