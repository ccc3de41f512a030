#include "OrvelCore/Recordings/ProcessingNotes.hpp"

#include <algorithm>
#include <array>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/SummaryFailureCodes.hpp"
#include "OrvelCore/Processing/RecordingProcessor.hpp"

namespace tovrin {

namespace {

struct StepTexts {
    RecordingLive::Step step;
    const char* doing;
    const char* done;
};

constexpr std::array<StepTexts, 3> stepTable{{
    {RecordingLive::Step::saving, "Saving the video", "Saved"},
    {RecordingLive::Step::transcribing, "Transcribing on this device", "Transcribed"},
    {RecordingLive::Step::summarizing, "Writing the summary", "Summary"},
}};

constexpr double preparationShownAfter = 5;

// Notes the engines could not write: what happened and the way to the settings that fix it.
StageNoteContent engineNote(const std::optional<std::string>& failure) {
    return {StageNoteContent::Form::failure, localized("Couldn’t write the summary"), localized("Regenerate Notes"),
            failure.value_or(localized("Your recording and transcript are saved.")), localized("Open Settings")};
}
constexpr double expectedPreparation = 180;

} // namespace

LiveStepsContent LiveStepsContent::make(RecordingLive::Step current, bool compact, bool provisional,
                                        std::optional<std::string> ticker) {
    LiveStepsContent content;
    const auto currentIndex = static_cast<std::size_t>(
        std::find_if(stepTable.begin(), stepTable.end(), [current](const StepTexts& row) { return row.step == current; }) -
        stepTable.begin());
    for (std::size_t index = 0; index < stepTable.size(); ++index) {
        if (compact && index != currentIndex) continue;
        Row row;
        row.current = index == currentIndex;
        row.mark = index < currentIndex ? Row::Mark::done : row.current ? Row::Mark::current : Row::Mark::upcoming;
        row.label = localized(index < currentIndex ? stepTable[index].done : stepTable[index].doing);
        if (provisional && compact) row.label = localizedFormat("Draft notes · %@", {row.label});
        content.rows.push_back(std::move(row));
    }
    if (!compact) content.ticker = std::move(ticker);
    return content;
}

std::string LiveStepsContent::runningTime(Date since, Date now) {
    return clockText(std::max(0.0, secondsOf(now - since)));
}

std::optional<std::string> preparingLeftText(const RecordingLive::Preparation& preparing, Date now) {
    const double elapsed = secondsOf(now - preparing.since);
    if (elapsed < preparationShownAfter) return std::nullopt;
    const double remaining = preparing.lastCompile.value_or(expectedPreparation) - elapsed;
    if (remaining <= 0) return std::nullopt;
    return RecordingProcessor::timeLeftText(remaining);
}

StageNoteContent StageNoteContent::make(RecordingInfo::Stage stage, Kind kind, bool hasMicrophone, bool remote,
                                        const std::optional<std::string>& failure,
                                        const std::optional<std::string>& failureCode) {
    using Stage = RecordingInfo::Stage;
    const bool transcript = kind == Kind::transcript;
    switch (stage) {
    case Stage::pending: return {Form::text, localized("Queued"), std::nullopt, std::nullopt};
    case Stage::running: {
        const char* line = remote ? "Loading…" : transcript ? "Transcribing on this device…" : "Writing the summary…";
        return {Form::running, localized(line), std::nullopt, std::nullopt};
    }
    case Stage::failed: {
        if (remote) {
            const char* line = transcript ? "Couldn’t load the transcript" : "Couldn’t load the summary";
            return {Form::text, localized(line), std::nullopt, std::nullopt};
        }
        if (transcript) return {Form::failure, localized("Couldn’t transcribe"), localized("Redo"), failure};
        if (isEngineCode(failureCode)) return engineNote(failure);
        const std::string title = failureCode == std::optional<std::string>("review_interrupted")
                                      ? localized("Review interrupted")
                                      : localized("Couldn’t write the summary");
        std::string detail;
        if (failureCode == std::optional<std::string>("output_limit"))
            detail = localized("The summary reached its length limit. Your recording and transcript are saved.");
        else if (failure)
            detail = *failure;
        else
            detail = localized("Your recording and transcript are saved.");
        return {Form::failure, title, localized("Regenerate Notes"), detail};
    }
    case Stage::done:
    case Stage::skipped:
        if (!transcript && isEngineCode(failureCode)) return engineNote(failure);
        if (!transcript && failureCode == notesOffCode)
            return {Form::secondary, localized("Notes are turned off in Settings"), std::nullopt, std::nullopt};
        if (!transcript && failureCode == noTranscriptCode)
            return {Form::secondary, localized("No notes without a transcript"), std::nullopt, std::nullopt};
        return {Form::secondary,
                localized(hasMicrophone ? "No speech in the recording" : "Recorded without a microphone"),
                std::nullopt, std::nullopt};
    }
    return {};
}

StageNoteContent StageNoteContent::tooLong(Kind kind) {
    const char* line =
        kind == Kind::transcript ? "This transcript is too long to show." : "These notes are too long to show.";
    return {Form::secondary, localized(line), std::nullopt, std::nullopt};
}

bool StageNoteContent::isEngineCode(const std::optional<std::string>& failureCode) {
    return failureCode == engineUnavailableCode ||
           failureCode == engineSignedOutCode ||
           failureCode == engineNotFoundCode;
}

} // namespace tovrin
