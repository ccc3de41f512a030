#include "OrvelCore/Recordings/ProcessingNotes.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Mark = LiveStepsContent::Row::Mark;
using Step = RecordingLive::Step;
using Stage = RecordingInfo::Stage;
using Kind = StageNoteContent::Kind;
using Form = StageNoteContent::Form;

TEST(LiveStepsContentTest, stepsBehindAreDoneAndTheCurrentOneRuns) {
    const auto full = LiveStepsContent::make(Step::transcribing, false, false, "so we agreed");
    ASSERT_EQ(full.rows.size(), 3u);
    EXPECT_EQ(full.rows[0], (LiveStepsContent::Row{Mark::done, "Saved", false}));
    EXPECT_EQ(full.rows[1], (LiveStepsContent::Row{Mark::current, "Transcribing on this device", true}));
    EXPECT_EQ(full.rows[2], (LiveStepsContent::Row{Mark::upcoming, "Writing the summary", false}));
    EXPECT_EQ(full.ticker, "so we agreed");

    const auto draft = LiveStepsContent::make(Step::summarizing, true, true, "ignored");
    ASSERT_EQ(draft.rows.size(), 1u);
    EXPECT_EQ(draft.rows[0].label, "Draft notes · Writing the summary");
    EXPECT_FALSE(draft.ticker) << "the compact form has no ticker";

    const auto compact = LiveStepsContent::make(Step::transcribing, true, false, std::nullopt);
    ASSERT_EQ(compact.rows.size(), 1u);
    EXPECT_EQ(compact.rows[0].label, "Transcribing on this device") << "provisional only with compact";
}

TEST(LiveStepsContentTest, runningTimeCountsFromTheStepsStart) {
    const Date now{std::chrono::hours(1000)};
    EXPECT_EQ(LiveStepsContent::runningTime(now - 75s, now), "1:15");
    EXPECT_EQ(LiveStepsContent::runningTime(now + 30s, now), "0:00") << "a start in the future";
    EXPECT_EQ(LiveStepsContent::runningTime(now - 3723s, now), "1:02:03");
}

TEST(PreparingLeftTest, theTimeLeftOfTheModelsPreparation) {
    const Date since{std::chrono::hours(1000)};
    const RecordingLive::Preparation usual{since, std::nullopt};
    const struct {
        double elapsed;
        std::optional<std::string> text;
    } cases[] = {
        {0, std::nullopt},   {4.9, std::nullopt}, {5, "about 3 min left"},
        {100, "about 2 min left"}, {120, "about 1 min left"}, {125, "less than a minute left"},
        {180, std::nullopt}, {400, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto now = since + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(c.elapsed));
        EXPECT_EQ(preparingLeftText(usual, now), c.text) << c.elapsed;
    }
    const RecordingLive::Preparation quick{since, 30.0};
    EXPECT_EQ(preparingLeftText(quick, since + 10s), "less than a minute left");
    EXPECT_FALSE(preparingLeftText(quick, since + 30s));
}

TEST(StageNoteContentTest, theTextForEachStageAreaAndOrigin) {
    const std::optional<std::string> none;
    const struct {
        const char* name;
        Stage stage;
        Kind kind;
        bool microphone;
        bool remote;
        std::optional<std::string> failure;
        std::optional<std::string> code;
        StageNoteContent note;
    } cases[] = {
        {"queued, even remote", Stage::pending, Kind::summary, true, true, none, none, {Form::text, "Queued"}},
        {"writing", Stage::running, Kind::summary, true, false, none, none, {Form::running, "Writing the summary…"}},
        {"loading a remote one", Stage::running, Kind::summary, true, true, none, none, {Form::running, "Loading…"}},
        {"transcribing", Stage::running, Kind::transcript, true, false, none, none,
         {Form::running, "Transcribing on this device…"}},
        {"a failed transcript says why", Stage::failed, Kind::transcript, true, false, "No speech model yet.",
         "output_limit", {Form::failure, "Couldn’t transcribe", "Redo", "No speech model yet."}},
        {"a failed transcript without a reason", Stage::failed, Kind::transcript, true, false, none, none,
         {Form::failure, "Couldn’t transcribe", "Redo", std::nullopt}},
        {"review interrupted keeps the failure text", Stage::failed, Kind::summary, true, false, "Engine stopped",
         "review_interrupted", {Form::failure, "Review interrupted", "Regenerate Notes", "Engine stopped"}},
        {"the length limit replaces the failure text", Stage::failed, Kind::summary, true, false, "raw", "output_limit",
         {Form::failure, "Couldn’t write the summary", "Regenerate Notes",
          "The summary reached its length limit. Your recording and transcript are saved."}},
        {"another code is like none", Stage::failed, Kind::summary, true, false, none, "weird",
         {Form::failure, "Couldn’t write the summary", "Regenerate Notes", "Your recording and transcript are saved."}},
        {"remote failures only say so", Stage::failed, Kind::summary, true, true, "x", "output_limit",
         {Form::text, "Couldn’t load the summary"}},
        {"remote transcript", Stage::failed, Kind::transcript, true, true, none, none,
         {Form::text, "Couldn’t load the transcript"}},
        {"skipped without a microphone", Stage::skipped, Kind::transcript, false, false, none, none,
         {Form::secondary, "Recorded without a microphone"}},
        {"done with a microphone", Stage::done, Kind::summary, true, false, none, none,
         {Form::secondary, "No speech in the recording"}},
        // Notes that were not written say why, not that nothing was said.
        {"skipped: the engine cannot be used", Stage::skipped, Kind::summary, true, false, "Tovrin AI is not here.",
         "engine_unavailable",
         {Form::failure, "Couldn’t write the summary", "Regenerate Notes", "Tovrin AI is not here.", "Open Settings"}},
        {"failed: the agent is signed out", Stage::failed, Kind::summary, true, false, "Claude Code is signed out.",
         "engine_signed_out",
         {Form::failure, "Couldn’t write the summary", "Regenerate Notes", "Claude Code is signed out.",
          "Open Settings"}},
        {"failed: the agent is missing", Stage::failed, Kind::summary, true, false, "Codex isn’t installed.",
         "engine_not_found",
         {Form::failure, "Couldn’t write the summary", "Regenerate Notes", "Codex isn’t installed.", "Open Settings"}},
        {"skipped: notes are off", Stage::skipped, Kind::summary, true, false, none, "notes_off",
         {Form::secondary, "Notes are turned off in Settings"}},
        {"skipped: the transcript failed", Stage::skipped, Kind::summary, true, false, none, "no_transcript",
         {Form::secondary, "No notes without a transcript"}},
        {"the notes' code never changes the transcript's note", Stage::skipped, Kind::transcript, true, false, "x",
         "engine_unavailable", {Form::secondary, "No speech in the recording"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StageNoteContent::make(c.stage, c.kind, c.microphone, c.remote, c.failure, c.code), c.note);
    }
}

} // namespace
} // namespace tovrin
