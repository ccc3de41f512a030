#include "OrvelCore/Commands/NotesCommand.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueueCompletion.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Notes/NoteTemplate.hpp"
#include "OrvelCore/Notes/SummaryEngineServices.hpp"
#include "OrvelCore/Processing/RecordingTitles.hpp"
#include "OrvelCore/Processing/SpeakerIdentification.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin::NotesCommand {
namespace {

std::string readTranscript(const std::filesystem::path& path) {
    const auto text = readFile(path);
    if (!text) throw std::runtime_error("The transcript " + path.string() + " does not exist.");
    if (!Unicode::isValidUTF8(*text))
        throw std::runtime_error("The transcript " + path.string() + " is not UTF-8 text.");
    return *text;
}

class NotesRun : public std::enable_shared_from_this<NotesRun> {
public:
    NotesRun(const Context& context, Options options, RecordingSettingsBox settings, std::stop_token stop,
             Completion<std::string> completion)
        : m_context(context)
        , m_options(std::move(options))
        , m_settings(std::move(settings))
        , m_stop(std::move(stop))
        , m_completion(context.engines.queue, std::move(completion)) {}

    void start() {
        try {
            const std::filesystem::path path = m_options.transcript;
            m_transcript = readTranscript(path);
            m_folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
            m_plan = SummaryEngine::plan(m_settings.value, true);
            m_plan.engines = engines(m_settings.value, m_options.engine);
            m_record = record(m_folder);
            m_preamble = m_settings.header + (m_record ? SummaryEngine::contextBlock(*m_record) : "");
            const bool wantsFrames = m_options.visualContext || m_options.visualContextOnly;
            if (!wantsFrames || !m_record || m_record->kind != RecordingInfo::Kind::screen) return afterFrames({});
            const auto media = mediaFile(m_folder, *m_record);
            m_context.readings.start(m_context.engines.queue, m_context.replies, m_context.readers, media, std::nullopt,
                                     m_stop,
                                     [self = shared_from_this()](std::vector<VideoVisualContext::Frame> frames) {
                                         self->afterFrames(std::move(frames));
                                     });
        } catch (...) {
            fail(std::current_exception());
        }
    }

private:
    void afterFrames(std::vector<VideoVisualContext::Frame> frames) {
        try {
            throwIfStopRequested(m_stop);
            if (m_options.visualContextOnly)
                return succeed(VideoVisualContext::evidenceBlock("", 0, std::nullopt, frames));
            const std::string instructions = buildInstructions();
            if (m_options.promptOnly) return succeed(instructions + std::string(SummaryEngine::finalPassBlock));

            SummaryEngine::FinalPassRequest request;
            request.sourceText = m_preamble + m_transcript;
            request.frames = std::move(frames);
            request.engines = m_plan.engines;
            request.models = m_plan.models;
            request.codexEffort = m_plan.effort;
            request.prompt = instructions;
            if (m_record) request.language = m_record->language;
            SummaryEngine::finalPass(m_context.engines, std::move(request), m_stop,
                                     [self = shared_from_this()](Result<std::optional<SummaryEngine::Summary>> result) {
                                         self->written(result.value());
                                     });
        } catch (...) {
            fail(std::current_exception());
        }
    }

    std::string buildInstructions() const {
        const bool callApplication = m_record && RecordingTitles::isCallApp(m_record->sourceBundleID);
        const auto speakers = SpeakerLabels::roster(m_transcript, callApplication);
        const NoteTemplates templates{m_settings.value.noteTemplates};

        std::optional<NoteTemplate> chosen;
        const auto named = m_options.template_ ? fromRawValue<NoteTemplate::ID>(*m_options.template_) : std::nullopt;
        if (named) {
            chosen = templates.templateFor(*named);
        } else {
            const bool isAudio = !m_record || m_record->kind == RecordingInfo::Kind::audio;
            std::optional<std::vector<std::string>> others;
            if (speakers) others = speakers->others;
            const auto automatic = NoteTemplate::automatic(m_record ? m_record->sourceBundleID : std::nullopt, isAudio,
                                                           speakers ? speakers->me : std::nullopt, others);
            if (automatic) chosen = templates.templateFor(*automatic);
        }
        std::optional<std::vector<std::string>> others;
        if (speakers) others = speakers->others;
        return SummaryEngine::notesInstructions(
            chosen ? chosen->id : NoteTemplate::ID::meeting, chosen ? std::optional(chosen->guidance) : std::nullopt,
            templates.all(), speakers ? speakers->me : std::nullopt, others,
            speakers ? speakers->asides : std::vector<std::string>{}, speechSeconds(m_transcript));
    }

    void written(const std::optional<SummaryEngine::Summary>& summary) {
        if (summary)
            return succeed(m_record ? RecordingTitles::retitledNotes(*m_record, summary->markdown) : summary->markdown);
        const auto& error = m_context.engines.account.error();
        fail(std::make_exception_ptr(std::runtime_error(
            error ? *error : "No engine wrote the notes. Check Tovrin Account or your selected personal engine.")));
    }

    void succeed(std::string text) { finish(Result<std::string>::success(std::move(text))); }
    void fail(std::exception_ptr error) { finish(Result<std::string>::failure(std::move(error))); }
    void finish(Result<std::string> result) { m_completion.complete(std::move(result)); }

    Context m_context;
    Options m_options;
    RecordingSettingsBox m_settings;
    std::stop_token m_stop;
    MainQueueCompletion<std::string> m_completion;
    std::string m_transcript;
    std::filesystem::path m_folder;
    SummaryEngine::RunPlan m_plan;
    std::optional<RecordingInfo> m_record;
    std::string m_preamble;
};

} // namespace

RecordingSettingsBox settings(const std::filesystem::path& settingsFile) {
    const SettingsStore store(settingsFile, [](const std::string& text) { Log::warning(text); });
    const Settings& current = store.current();
    RecordingSettingsBox box;
    box.value = current.recording;
    box.team = current.team;
    box.header =
        SummaryEngine::recordedByLine(current.team.effectiveMemberName(SpeakerIdentification::accountFullName()),
                                      current.team.workspaceName, std::nullopt)
            .value_or("");
    return box;
}

std::vector<SummaryEngine> engines(const RecordingSettings& settings, const std::optional<std::string>& engine) {
    if (const auto named = engine ? SummaryEngine::fromRawValue(*engine) : std::nullopt)
        return SummaryEngine::order(named->rawValue());
    return SummaryEngine::plan(settings, true).engines;
}

bool mayUseHostedEngine(const RecordingSettings& settings, const Options& options) {
    if (options.promptOnly || options.visualContextOnly) return false;
    const auto tried = engines(settings, options.engine);
    return std::find(tried.begin(), tried.end(), SummaryEngine::included) != tried.end();
}

std::optional<RecordingInfo> record(const std::filesystem::path& folder) {
    try {
        const auto text = readFile(folder / "recording.json");
        if (!text) return std::nullopt;
        return RecordingInfo::decode(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::filesystem::path mediaFile(const std::filesystem::path& folder, const RecordingInfo& info) {
    // recording.json can be edited by anyone who can write the folder: its media name must
    // stay a file of this folder.
    if (!Paths::isSingleComponent(info.videoFile)) {
        throw std::runtime_error("recording.json names the media file \"" + info.videoFile +
                                 "\", which is not a file name inside the recording's folder.");
    }
    return folder / info.videoFile;
}

void run(const Context& context, Options options, RecordingSettingsBox settings, std::stop_token stop,
         Completion<std::string> completion) {
    std::make_shared<NotesRun>(context, std::move(options), std::move(settings), std::move(stop), std::move(completion))
        ->start();
}

} // namespace tovrin::NotesCommand
