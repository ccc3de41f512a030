#include "OrvelCore/Processing/EngineNotesStage.hpp"

#include "OrvelCore/Foundation/SummaryFailureCodes.hpp"
#include "OrvelCore/Account/IncludedAIError.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Notes/NoteTemplate.hpp"
#include "OrvelCore/Processing/RecordingTitles.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"

namespace tovrin {
namespace {

using Stage = RecordingInfo::Stage;
using Frames = std::vector<VideoVisualContext::Frame>;

// The screen text of one recording, read on a thread of its own; whoever asks before it is
// read waits for it.
class ScreenText final : public NotesStage::VisualContext {
public:
    void cancel() override { stop.request_stop(); }

    void whenRead(std::function<void(Frames)> waiter) {
        if (frames) {
            waiter(*frames);
            return;
        }
        waiters.push_back(std::move(waiter));
    }
    void deliver(Frames read) {
        frames = std::move(read);
        auto waiting = std::move(waiters);
        waiters.clear();
        for (auto& waiter : waiting)
            waiter(*frames);
    }

    std::stop_source stop;

private:
    std::optional<Frames> frames;
    std::vector<std::function<void(Frames)>> waiters;
};

// The engine's failure as the record stores it for the views.
struct SummaryFailureState {
    std::optional<std::string> message;
    std::optional<std::string> code;
};

} // namespace

struct EngineNotesStage::Run {
    Job job;
    Host host;
    Completion<void> completion;
    std::optional<SpeakerRoster> roster;
    std::shared_ptr<SummaryFailureState> failure = std::make_shared<SummaryFailureState>();
};

EngineNotesStage::EngineNotesStage(Services services)
    : m_services(std::move(services)) {}

EngineNotesStage::~EngineNotesStage() {
    m_replies.close();
    m_alive.reset();
    m_stop.request_stop();
}

bool EngineNotesStage::canRun(const SummaryEngine::RunPlan& plan, bool hasSession) {
    if (plan.engines.empty()) return false;
    return plan.engines.front() != SummaryEngine::included || hasSession;
}

bool EngineNotesStage::canWrite(const Settings& settings) {
    return canRun(SummaryEngine::plan(settings.recording, false), m_services.hasSession && m_services.hasSession());
}

NotesStage::Unavailable EngineNotesStage::unavailable(const Settings& settings) {
    if (SummaryEngine::plan(settings.recording, false).engines.empty()) return {notesOffCode, {}};
    return {engineUnavailableCode,
            std::string(includedAIUnavailableReason(m_services.serviceConfigured && m_services.serviceConfigured()))};
}

std::string_view EngineNotesStage::includedAIUnavailableReason(bool serviceConfigured) {
    if (serviceConfigured)
        return "You are signed out of Tovrin AI. Sign in, or choose Claude Code or Codex for the summary in Settings "
               "› Recording.";
    return "Tovrin AI is not available in this build. Choose Claude Code or Codex for the summary in Settings › "
           "Recording.";
}

std::shared_ptr<NotesStage::VisualContext> EngineNotesStage::startVisualContext(const std::filesystem::path& media,
                                                                                const std::filesystem::path& cache) {
    auto screen = std::make_shared<ScreenText>();
    if (!m_services.readers) {
        screen->deliver({});
        return screen;
    }
    m_readings.start(m_services.mainQueue, m_replies.pass(), *m_services.readers, media, cache, screen->stop.get_token(),
                     [screen](Frames frames) { screen->deliver(std::move(frames)); });
    return screen;
}

std::string EngineNotesStage::promptHead(const RecordingInfo& record, const TeamSettings& team,
                                         const std::optional<std::string>& accountName) {
    const auto recordedBy = SummaryEngine::recordedByLine(
        team.effectiveMemberName(accountName),
        team.workspaceName.empty() ? std::nullopt : std::optional(team.workspaceName), record.source);
    return recordedBy.value_or("") + SummaryEngine::contextBlock(record);
}

std::string EngineNotesStage::instructions(const RecordingInfo& record, const RecordingSettings& settings,
                                           std::string_view transcript) {
    const std::optional<SpeakerRoster> roster =
        SpeakerLabels::roster(transcript, RecordingTitles::isCallApp(record.sourceBundleID));
    std::optional<std::vector<std::string>> others;
    if (roster) others = roster->others;
    const std::optional<std::string> me = roster ? roster->me : std::nullopt;

    const NoteTemplates templates{settings.noteTemplates};
    std::optional<std::string> named = record.template_;
    if (!named && settings.defaultTemplate != "auto") named = settings.defaultTemplate;
    const std::optional<NoteTemplate> chosen =
        templates.chosen(named, record.sourceBundleID, record.kind == RecordingInfo::Kind::audio, me, others);
    return SummaryEngine::notesInstructions(
        chosen ? chosen->id : NoteTemplate::ID::meeting, chosen ? std::optional(chosen->guidance) : std::nullopt,
        templates.all(), me, others, roster ? roster->asides : std::vector<std::string>{}, speechSeconds(transcript));
}

void EngineNotesStage::run(Job job, Host host, Completion<void> completion) {
    auto run = std::make_shared<Run>(Run{std::move(job), std::move(host), std::move(completion), std::nullopt});
    const auto done = [run] {
        auto finish = std::move(run->completion);
        if (finish) finish(Result<void>::success());
    };
    if (run->host.cancelled && run->host.cancelled()) return done();

    const RecordingInfo& record = run->job.record;
    const std::string& text = run->job.transcriptText;
    run->roster = SpeakerLabels::roster(text, RecordingTitles::isCallApp(record.sourceBundleID));
    const std::string prompt = instructions(record, run->job.settings.recording, text);
    const std::string head =
        promptHead(record, run->job.settings.team, m_services.accountName ? m_services.accountName() : std::nullopt);

    const auto alive = std::weak_ptr(m_alive);
    const auto pass = [this, alive, run, prompt, head](Frames frames) {
        if (alive.expired()) return;
        const RecordingInfo& current = run->job.record;
        const SummaryEngine::RunPlan plan = SummaryEngine::plan(run->job.settings.recording, false);
        SummaryEngine::FinalPassRequest request;
        request.sourceText = head + run->job.transcriptText;
        request.frames = std::move(frames);
        request.engines = plan.engines;
        request.models = plan.models;
        request.codexEffort = plan.effort;
        request.prompt = prompt;
        request.language = current.language;
        request.onStart = [this, run](int passes) {
            run->host.markFinalReviewStarted(run->job.record.id);
            m_services.live.setReviewStatus(passes, run->job.record.id);
        };
        request.onError = [failure = run->failure](const IncludedAIError& error) {
            failure->message = error.message();
            failure->code = error.code();
        };
        request.onText = [&mainQueue = m_services.mainQueue, &live = m_services.live, alive,
                          id = current.id](const std::string& soFar) {
            mainQueue.post([&live, alive, id, soFar] {
                if (!alive.expired()) live.setSummary(soFar, id);
            });
        };
        m_services.finalPass(std::move(request), m_stop.get_token(),
                             [this, alive, run](Result<std::optional<SummaryEngine::Summary>> summary) {
                                 if (alive.expired()) return;
                                 afterPass(run, summary.ok() ? summary.value() : std::nullopt);
                             });
    };
    const auto withFrames = [run, pass] {
        auto screen = std::dynamic_pointer_cast<ScreenText>(run->job.visual);
        if (!screen) return pass({});
        screen->whenRead(pass);
    };

    if (!run->job.meeting) return withFrames();
    run->job.meeting->finishNotes([this, alive, run, withFrames](Result<std::optional<LiveMeetingNotes::Notes>> notes) {
        if (alive.expired()) return;
        if (notes.ok() && notes.value()) {
            m_services.live.setSummary(notes.value()->markdown, run->job.record.id);
            if (!run->job.summaryExisted) {
                try {
                    RecordingLibrary::writePrivate(notes.value()->markdown,
                                                   m_services.library.file(run->job.record.id, "provisional-notes.md"));
                } catch (const std::exception&) {
                    // The live notes are only a stand-in.
                }
            }
        }
        run->job.meeting->stop();
        withFrames();
    });
}

void EngineNotesStage::afterPass(const std::shared_ptr<Run>& run, std::optional<SummaryEngine::Summary> summary) {
    const auto done = [run] {
        auto finish = std::move(run->completion);
        if (finish) finish(Result<void>::success());
    };
    if (run->host.cancelled && run->host.cancelled()) return done();
    RecordingInfo record = run->job.record;
    const std::string& id = record.id;
    std::optional<RecordingInfo> stored;
    try {
        stored = m_services.library.load(id);
    } catch (const std::exception&) {
    }
    record.finalReviewStarted = stored ? stored->finalReviewStarted : std::nullopt;

    if (!summary) {
        record.summary = run->job.summaryExisted ? Stage::done : Stage::failed;
        record.summaryFailure = run->failure->message;
        record.summaryFailureCode = run->failure->code;
        if (run->job.summaryExisted) Log::warning("summary: kept the previous notes; no engine wrote new ones");
        run->host.save(record);
        return done();
    }

    const std::optional<std::string> accountName = m_services.accountName ? m_services.accountName() : std::nullopt;
    if (run->roster && run->roster->others.empty() && run->roster->me) {
        std::vector<std::string> names{*run->roster->me};
        if (auto member = run->job.settings.team.effectiveMemberName(accountName)) names.push_back(*member);
        if (accountName) names.push_back(*accountName);
        const auto mentions = SpeakerLabels::recorderMentions(summary->markdown, names);
        if (!mentions.empty())
            Log::warning("summary: " + std::to_string(mentions.size()) +
                         " lines of a one-voice recording's notes talk about the recorder");
    }
    try {
        if (auto again = m_services.library.load(id)) record.keepEdits(*again);
    } catch (const std::exception&) {
    }
    record = RecordingTitles::applyingEngineTitle(record, summary->title);
    const std::string notes = RecordingTitles::retitledNotes(record, summary->markdown);
    try {
        RecordingLibrary::writePrivate(notes, m_services.library.file(id, "summary.md"));
    } catch (const std::exception&) {
        record.summary = Stage::failed;
        run->host.save(record);
        return done();
    }
    record.summaryEngine = std::string(summary->engine.rawValue());
    record.summaryModel = summary->model;
    record.summary = Stage::done;
    record.finalReviewStarted.reset();
    std::error_code ignored;
    std::filesystem::remove(m_services.library.file(id, "provisional-notes.md"), ignored);
    run->host.save(record);
    run->host.summaryReady(record);
    done();
}

} // namespace tovrin
