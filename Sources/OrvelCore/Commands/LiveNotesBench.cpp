#include "OrvelCore/Commands/LiveNotesBench.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/MainQueueCompletion.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Notes/SummaryEngineServices.hpp"
#include "OrvelCore/Notes/TranscriptDocument.hpp"
#include "OrvelCore/Processing/RecordingTitles.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"
#include "OrvelCore/Transcription/LiveNotesSchedule.hpp"

namespace tovrin::LiveNotesBench {
namespace {

using Segment = RecordingTranscript::Segment;

constexpr double startAfter = 180;
constexpr double minimumSpeech = 20;
constexpr double transcriptDelay = 25;
constexpr double step = 5;

// The time from the start of a notes run to its first streamed text, set once.
struct First {
    std::mutex lock;
    std::optional<double> at;
};

class Bench : public std::enable_shared_from_this<Bench> {
public:
    Bench(const SummaryEngine::Services& services, std::int64_t minutes, NotesCommand::RecordingSettingsBox settings,
          std::stop_token stop, Completion<std::string> completion)
        : m_services(services)
        , m_interval(static_cast<double>(minutes * 60))
        , m_settings(std::move(settings))
        , m_stop(std::move(stop))
        , m_completion(services.queue, std::move(completion)) {}

    void start(const std::string& recording, const std::optional<std::string>& engine, const WriterFactory& writers) {
        try {
            const std::filesystem::path folder = recording;
            const auto recordText = readFile(folder / "recording.json");
            if (!recordText) throw std::runtime_error("There is no recording.json in " + folder.string() + ".");
            m_record = RecordingInfo::decode(*recordText);
            const auto transcript = readFile(folder / "transcript.md");
            if (!transcript || !Unicode::isValidUTF8(*transcript)) {
                throw std::runtime_error("There is no readable transcript.md in " + folder.string() + ".");
            }
            m_transcript = *transcript;
            // The id names a folder of our own below: it must be a single name.
            if (!Paths::isSingleComponent(m_record.id)) {
                throw std::runtime_error("recording.json gives the id \"" + m_record.id +
                                         "\", which is not a folder name.");
            }
            if (!writers) {
                throw std::runtime_error("The live notes writer of the recording pipeline is not part of this build.");
            }
            m_writer = writers(m_record, m_settings.value, m_settings.team);
            prepare(engine);
            before();
        } catch (...) {
            finish(Result<std::string>::failure(std::current_exception()));
        }
    }

private:
    void prepare(const std::optional<std::string>& engine) {
        const auto paragraphs = TranscriptDocument::paragraphs(m_transcript);
        for (std::size_t index = 0; index < paragraphs.size(); ++index) {
            const double start = paragraphs[index].time;
            const double end = index + 1 < paragraphs.size() ? paragraphs[index + 1].time - 0.5 : m_record.duration;
            m_segments.push_back({start, std::max(start, end), paragraphs[index].text, paragraphs[index].speaker});
        }
        m_plan = SummaryEngine::plan(m_settings.value, true);
        m_plan.engines = NotesCommand::engines(m_settings.value, engine);
        const auto speakers = SpeakerLabels::roster(m_transcript, RecordingTitles::isCallApp(m_record.sourceBundleID));
        const NoteTemplates templates{m_settings.value.noteTemplates};
        std::optional<NoteTemplate> chosen;
        if (const auto stored =
                m_record.template_ ? fromRawValue<NoteTemplate::ID>(*m_record.template_) : std::nullopt) {
            auto inForce = templates.templateFor(*stored);
            if (!inForce.guidance.empty()) chosen = std::move(inForce);
        }
        std::optional<std::vector<std::string>> others;
        if (speakers) others = speakers->others;
        if (!chosen) {
            const auto automatic =
                NoteTemplate::automatic(m_record.sourceBundleID, m_record.kind == RecordingInfo::Kind::audio,
                                        speakers ? speakers->me : std::nullopt, others);
            if (automatic) chosen = templates.templateFor(*automatic);
        }
        m_instructions = SummaryEngine::notesInstructions(
            chosen ? chosen->id : NoteTemplate::ID::meeting, chosen ? std::optional(chosen->guidance) : std::nullopt,
            templates.all(), speakers ? speakers->me : std::nullopt, others,
            speakers ? speakers->asides : std::vector<std::string>{}, speechSeconds(m_transcript));
        m_source = m_settings.header + SummaryEngine::contextBlock(m_record) + m_transcript;
        m_report = m_record.displayTitle() + " · " + clockText(m_record.duration) + " · " +
                   std::to_string(m_segments.size()) + " lines · " +
                   (m_plan.engines.empty() ? std::string("none") : std::string(m_plan.engines.front().rawValue())) +
                   "\n";
    }

    void finalPass(std::shared_ptr<First> first, std::function<void(std::optional<SummaryEngine::Summary>)> done) {
        SummaryEngine::FinalPassRequest request;
        request.sourceText = m_source;
        request.engines = m_plan.engines;
        request.models = m_plan.models;
        request.codexEffort = m_plan.effort;
        request.prompt = m_instructions;
        request.language = m_record.language;
        const auto started = m_services.clock.uptime();
        const Clock& clock = m_services.clock;
        request.onText = [first, started, &clock](const std::string& text) {
            if (text.empty()) return;
            std::lock_guard lock(first->lock);
            if (!first->at) first->at = secondsOf(clock.uptime() - started);
        };
        SummaryEngine::finalPass(
            m_services, std::move(request), m_stop,
            [done = std::move(done)](Result<std::optional<SummaryEngine::Summary>> result) { done(result.value()); });
    }

    void before() {
        const auto first = std::make_shared<First>();
        const auto started = m_services.clock.uptime();
        finalPass(first, [self = shared_from_this(), first, started](std::optional<SummaryEngine::Summary> summary) {
            const double done = secondsOf(self->m_services.clock.uptime() - started);
            double firstWords = -1;
            {
                std::lock_guard lock(first->lock);
                if (first->at) firstWords = *first->at;
            }
            self->m_report +=
                formatted("before: first words %.1f s, notes done %.1f s after the stop\n", firstWords, done);
            self->m_before = std::move(summary);
            self->during(0);
        });
    }

    // The simulated recording from `t` seconds on, five seconds a step, until a live run is due.
    void during(double t) {
        if (m_stop.stop_requested())
            return finish(Result<std::string>::failure(std::make_exception_ptr(CancellationError())));
        std::vector<Segment> available;
        double upTo = 0;
        for (;; t += step) {
            if (t > m_record.duration) return afterDuring();
            available.clear();
            for (const Segment& segment : m_segments) {
                if (segment.end <= t - transcriptDelay)
                    available.push_back({segment.start, segment.end, segment.text, std::nullopt});
            }
            upTo = available.empty() ? 0 : available.back().end;
            LiveNotesSchedule schedule(m_interval, startAfter, minimumSpeech);
            schedule.notedUpTo = m_notedUpTo;
            schedule.lastRun = m_lastRun;
            schedule.runs = m_successes;
            const double speech = schedule.speechSince(available, upTo);
            const bool due = t >= startAfter && upTo - m_notedUpTo >= m_interval &&
                             (!m_lastRun || std::max(m_busyUntil, t) - *m_lastRun >= m_interval) &&
                             speech >= minimumSpeech;
            if (due) break;
        }

        std::vector<Segment> fresh;
        for (const Segment& segment : available) {
            if (segment.start >= m_notedUpTo - 0.01 && segment.start < upTo) fresh.push_back(segment);
        }
        const auto started = m_services.clock.uptime();
        RecordingTranscript transcript;
        transcript.segments = std::move(fresh);
        m_writer(m_live, std::move(transcript), m_notedUpTo,
                 [self = shared_from_this(), t, upTo, started](Result<std::optional<std::string>> written) {
                     std::optional<std::string> notes = written.ok() ? written.value() : std::nullopt;
                     const double seconds = secondsOf(self->m_services.clock.uptime() - started);
                     self->m_runs.push_back(
                         formatted("%s → %.0f s%s", clockText(upTo).c_str(), seconds, notes ? "" : " (failed)"));
                     if (notes) {
                         self->m_live = std::move(notes);
                         ++self->m_successes;
                         self->m_notedUpTo = std::max(self->m_notedUpTo, upTo);
                     }
                     self->m_lastRun = std::max(self->m_busyUntil, t);
                     self->m_busyUntil = t + seconds;
                     self->during(t + step);
                 });
    }

    void afterDuring() {
        m_report += "during: " + (m_runs.empty() ? std::string("no runs") : Unicode::joined(m_runs, ", ")) + "\n";
        if (!m_live) {
            m_report += "after: no notes were written during it\n";
            return finish(Result<std::string>::success(m_report));
        }
        const auto started = m_services.clock.uptime();
        finalPass(std::make_shared<First>(), [self = shared_from_this(),
                                              started](std::optional<SummaryEngine::Summary> after) {
            const double done = secondsOf(self->m_services.clock.uptime() - started);
            self->m_report += formatted(
                "after: provisional notes shown at once (up to %s), final source review %.1f s after the stop\n",
                clockText(self->m_notedUpTo).c_str(), done);
            self->writeFiles(after);
        });
    }

    void writeFiles(const std::optional<SummaryEngine::Summary>& after) {
        const auto folder = m_services.host.scratchParent / ("tovrin-live-notes-" + m_record.id);
        try {
            Paths::prepareDirectory(folder);
        } catch (const std::exception&) {
        }
        const std::pair<const char*, std::string> files[] = {
            {"before.md", m_before ? m_before->markdown : ""},
            {"during.md", m_live.value_or("")},
            {"after.md", after ? after->markdown : ""},
        };
        for (const auto& [name, text] : files) {
            try {
                writeFileAtomically(folder / name, text);
            } catch (const std::exception&) {
            }
        }
        m_report += "notes in " + folder.string() + "\n";
        finish(Result<std::string>::success(m_report));
    }

    void finish(Result<std::string> result) { m_completion.complete(std::move(result)); }

    const SummaryEngine::Services& m_services;
    double m_interval;
    NotesCommand::RecordingSettingsBox m_settings;
    std::stop_token m_stop;
    MainQueueCompletion<std::string> m_completion;
    RecordingInfo m_record;
    std::string m_transcript;
    std::vector<Segment> m_segments;
    SummaryEngine::RunPlan m_plan;
    std::string m_instructions;
    std::string m_source;
    std::string m_report;
    Writer m_writer;
    std::optional<SummaryEngine::Summary> m_before;
    std::optional<std::string> m_live;
    double m_notedUpTo = 0;
    double m_busyUntil = 0;
    std::optional<double> m_lastRun;
    int m_successes = 0;
    std::vector<std::string> m_runs;
};

} // namespace

void run(const SummaryEngine::Services& services, const std::string& recording,
         const std::optional<std::string>& engine, std::int64_t minutes, NotesCommand::RecordingSettingsBox settings,
         WriterFactory writers, std::stop_token stop, Completion<std::string> completion) {
    std::make_shared<Bench>(services, minutes, std::move(settings), std::move(stop), std::move(completion))
        ->start(recording, engine, writers);
}

} // namespace tovrin::LiveNotesBench
