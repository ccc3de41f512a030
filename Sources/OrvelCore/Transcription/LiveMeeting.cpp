#include "OrvelCore/Transcription/LiveMeeting.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

LiveMeeting::LiveMeeting(Services services, std::string id, std::shared_ptr<Session> session,
                         std::shared_ptr<LiveCallFrames> frames, std::vector<std::string> user, Writer writer,
                         std::optional<LiveNotesSchedule> schedule)
    : m_services(services)
    , m_id(std::move(id))
    , m_session(std::move(session))
    , m_frames(std::move(frames))
    , m_user(std::move(user))
    , m_schedule(writer ? std::move(schedule) : std::nullopt)
    , m_writer(std::move(writer)) {}

LiveMeeting::~LiveMeeting() {
    m_alive.reset();
}

double LiveMeeting::uptimeSeconds() const {
    return secondsOf(m_services.clock.uptime());
}

void LiveMeeting::setWatching(bool watching) {
    if (watching == m_watching) return;
    m_watching = watching;
    m_session->setEager(watching);
}

void LiveMeeting::refresh(double elapsed, double now) {
    if (m_cancelled) return;
    const auto segments = m_session->segments();
    const AudioTimeline& timeline = m_session->timeline();
    const auto microphone = timeline.levels(0);
    const auto system = timeline.levels(1);
    const auto readings = m_frames ? m_frames->readings() : std::vector<FrameReading>{};

    bool changedAny = false;
    if (segments.size() > m_segments.size()) {
        for (std::size_t index = m_segments.size(); index < segments.size(); ++index)
            m_who.push_back(LiveSpeakers::speaker(microphone, system, readings, m_user, segments[index].start,
                                                  segments[index].end));
        m_segments = segments;
        m_turns = LiveSpeakers::turns(m_segments, m_who, 480, 4.0);
        changedAny = true;
    }

    const double audioEnd = timeline.duration();
    const double committedEnd = m_session->committedEnd();
    const double from = std::max(committedEnd, audioEnd - 3.0);
    std::optional<LiveSpeakers::Who> pending;
    if (audioEnd - from > 0.3 && soundIn(microphone, system, from, audioEnd)) {
        pending = LiveSpeakers::speaker(microphone, system, readings, m_user, from, audioEnd);
    }
    if (pending != m_pending) {
        m_pending = pending;
        changedAny = true;
    }
    if (changedAny) changed.emit();
    writeNotesIfDue(elapsed, committedEnd, now);
}

bool LiveMeeting::soundIn(const std::vector<float>& microphone, const std::vector<float>& system, double from,
                          double to) const {
    const auto first = static_cast<long long>(std::max(0.0, from / 0.1));
    const auto last = static_cast<long long>(to / 0.1);
    for (long long bin = first; bin < last; ++bin) {
        const auto index = static_cast<std::size_t>(bin);
        if (index < microphone.size() && microphone[index] > -50) return true;
        if (index < system.size() && system[index] > -50) return true;
    }
    return false;
}

void LiveMeeting::writeNotesIfDue(double elapsed, double upTo, double now) {
    if (!m_schedule || !m_writer || m_run || m_schedule->running) return;
    LiveNotesSchedule& schedule = *m_schedule;
    if (elapsed < schedule.startAfter || upTo - schedule.notedUpTo < schedule.interval) return;
    if (schedule.lastRun && now - *schedule.lastRun < schedule.interval) return;
    if (schedule.speechSince(m_segments, upTo) < schedule.minimumSpeech) return;

    std::vector<double> newStarts;
    for (const auto& segment : m_segments) {
        if (segment.start >= schedule.notedUpTo - 0.01 && segment.start < upTo) newStarts.push_back(segment.start);
    }
    const RecordingTranscript attributed = attributedTranscript();
    RecordingTranscript pass;
    pass.roster = attributed.roster;
    for (const auto& segment : attributed.segments) {
        if (std::find(newStarts.begin(), newStarts.end(), segment.start) != newStarts.end())
            pass.segments.push_back(segment);
    }

    schedule.lastRun = now;
    schedule.running = true;
    Log::info("live notes: writing up to " + clockText(upTo) + " (" + std::to_string(newStarts.size()) +
              " lines since " + clockText(schedule.notedUpTo) + ")");
    const double startedAt = uptimeSeconds();
    auto run = std::make_shared<Pass>();
    m_run = run;
    m_writer(m_notes, std::move(pass), schedule.notedUpTo,
             [this, alive = std::weak_ptr(m_alive), run, upTo, startedAt](Result<std::optional<std::string>> result) {
                 if (alive.expired()) return;
                 notesCameBack(run, result.ok() ? result.value() : std::nullopt, upTo, startedAt);
             });
}

void LiveMeeting::notesCameBack(const std::shared_ptr<Pass>& pass, std::optional<std::string> notes, double upTo,
                                double startedAt) {
    pass->ended = true;
    if (auto onEnd = std::exchange(pass->onEnd, nullptr)) onEnd();
    if (pass->cancelled || m_cancelled || m_run != pass) return;
    m_run.reset();
    LiveNotesSchedule& schedule = *m_schedule;
    schedule.running = false;
    if (!notes) {
        Log::warning("live notes: no notes came back; trying again later");
        return;
    }
    m_notes = std::move(notes);
    ++m_notesRuns;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.0f", uptimeSeconds() - startedAt);
    Log::info("live notes: up to " + clockText(upTo) + " in " + seconds + " s");
    schedule.notedUpTo = std::max(upTo, schedule.notedUpTo);
    ++schedule.runs;
    changed.emit();
}

std::optional<std::string> LiveMeeting::ownLabel() const {
    const auto readings = m_frames ? m_frames->readings() : std::vector<FrameReading>{};
    if (auto onScreen = TileLabel::firstMatch(FrameReading::personNames(readings), m_user)) return onScreen;
    for (const std::string& name : m_user) {
        if (TileLabel::looksLikeName(name)) return name;
    }
    return std::nullopt;
}

RecordingTranscript LiveMeeting::attributedTranscript() const {
    std::vector<LiveSpeakers::Who> speakers = m_who;
    speakers.resize(m_segments.size(), LiveSpeakers::Who::unknown());
    return LiveSpeakers::transcript(m_segments, speakers, ownLabel(), "Others");
}

void LiveMeeting::end() {
    m_run.reset();
    m_cancelled = true;
    if (m_frames) m_frames->stop();
}

void LiveMeeting::finish(double timeout, Completion<std::optional<Outcome>> completion) {
    refresh(0, uptimeSeconds());
    auto complete = [this, alive = std::weak_ptr(m_alive), completion = std::move(completion)] {
        std::optional<Outcome> outcome;
        if (!alive.expired()) {
            end();
            if (m_notes && m_schedule && m_schedule->notedUpTo > 0) {
                outcome = Outcome{*m_notes, m_schedule->notedUpTo, attributedTranscript().segments};
            }
        }
        if (completion) completion(Result<std::optional<Outcome>>::success(std::move(outcome)));
    };
    const auto run = m_run;
    if (!run || timeout <= 0) {
        if (run) run->cancelled = true;
        m_services.mainQueue.post(std::move(complete));
        return;
    }
    // The pass may end by itself within the time-out; otherwise it is cancelled then.
    auto done = std::make_shared<bool>(false);
    auto finishOnce = [done, complete = std::move(complete)]() mutable {
        if (*done) return;
        *done = true;
        complete();
    };
    auto shared = std::make_shared<decltype(finishOnce)>(std::move(finishOnce));
    const auto timer = m_services.mainQueue.after(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(timeout)), [run, shared] {
            run->cancelled = true;
            (*shared)();
        });
    run->onEnd = [&mainQueue = m_services.mainQueue, timer, shared] {
        mainQueue.cancel(timer);
        mainQueue.post([shared] { (*shared)(); });
    };
}

void LiveMeeting::stop() {
    if (m_run) m_run->cancelled = true;
    end();
}

void LiveMeeting::showSample(std::vector<LiveTurn> turns, std::optional<LiveSpeakers::Who> pending, int notesRuns) {
    m_turns = std::move(turns);
    m_pending = std::move(pending);
    m_notesRuns = notesRuns;
    changed.emit();
}

} // namespace tovrin
