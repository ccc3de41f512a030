#include "OrvelCore/Processing/LiveNotesWriter.hpp"

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Notes/NoteTemplate.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"
#include "OrvelCore/Processing/EngineNotesStage.hpp"
#include "OrvelCore/Processing/RecordingTitles.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"
#include "OrvelCore/Transcription/LiveSpeakers.hpp"

namespace tovrin::LiveNotesWriter {

LiveMeeting::Writer make(Summarize summarize, const RecordingInfo& record, const RecordingSettings& settings,
                         const TeamSettings& team, const std::optional<std::string>& accountName) {
    std::optional<std::string> choice = record.template_;
    if (!choice && settings.defaultTemplate != "auto") choice = settings.defaultTemplate;
    const std::string title = record.displayTitle();
    const std::optional<std::string> bundleID = record.sourceBundleID;
    const bool audioOnly = record.kind == RecordingInfo::Kind::audio;
    const std::string head = EngineNotesStage::promptHead(record, team, accountName);
    const SummaryEngine::RunPlan plan = SummaryEngine::plan(settings, false);
    const NoteTemplates templates{settings.noteTemplates};

    return [=](std::optional<std::string> notesSoFar, RecordingTranscript part, double notedUpTo,
               Completion<std::optional<std::string>> completion) {
        std::optional<std::string> named = choice;
        if (!named && notesSoFar) named = SummaryDocument::parse(*notesSoFar).template_;
        const std::string partMarkdown = part.markdown(title);

        std::optional<SpeakerRoster> roster = part.roster;
        if (roster)
            roster = SpeakerRoster::build(SpeakerLabels::speechAmounts(partMarkdown),
                                          RecordingTitles::isCallApp(bundleID), *roster);
        std::optional<std::vector<std::string>> others;
        if (roster) others = roster->others;
        const std::optional<std::string> me = roster ? roster->me : std::nullopt;

        const std::optional<NoteTemplate> chosen = templates.chosen(named, bundleID, audioOnly, me, others);
        std::vector<SpeechSpan> spans;
        for (const auto& segment : part.segments)
            spans.push_back({segment.start, segment.end, segment.text});
        const double reach = notesSoFar ? notedUpTo : 0;
        std::string prompt = SummaryEngine::notesInstructions(
            chosen ? chosen->id : NoteTemplate::ID::meeting, chosen ? std::optional(chosen->guidance) : std::nullopt,
            templates.all(), me, others, roster ? roster->asides : std::vector<std::string>{},
            reach + spokenSeconds(spans));

        std::string input;
        if (notesSoFar && !trimmed(*notesSoFar).empty()) {
            prompt = liveNotesPrompt(prompt);
            const std::string stamp = clockText(notedUpTo);
            input = head + "NOTES SO FAR (up to [" + stamp + "]):\n\n" + trimmed(*notesSoFar) + "\n\n" +
                    "TRANSCRIPT FROM [" + stamp + "]:\n\n" + partMarkdown;
        } else {
            input = head + partMarkdown;
        }
        SummaryEngine::SummarizeRequest request;
        request.input = std::move(input);
        request.engines = plan.engines;
        request.models = plan.models;
        request.effort = plan.effort;
        request.prompt = std::move(prompt);
        request.final = false;
        summarize(std::move(request), {}, [completion](Result<std::optional<SummaryEngine::Summary>> summary) {
            std::optional<std::string> notes;
            if (summary.ok() && summary.value()) notes = summary.value()->markdown;
            completion(Result<std::optional<std::string>>::success(std::move(notes)));
        });
    };
}

LiveMeeting::Writer make(const SummaryEngine::Services& services, const RecordingInfo& record,
                         const RecordingSettings& settings, const TeamSettings& team,
                         const std::optional<std::string>& accountName) {
    return make(
        [&services](SummaryEngine::SummarizeRequest request, std::stop_token stop,
                    Completion<std::optional<SummaryEngine::Summary>> completion) {
            SummaryEngine::summarize(services, std::move(request), std::move(stop), std::move(completion));
        },
        record, settings, team, accountName);
}

} // namespace tovrin::LiveNotesWriter
