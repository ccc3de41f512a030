#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/RawValues.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingSettings.hpp"
#include "OrvelCore/Notes/NoteTemplate.hpp"

namespace tovrin {

// The three engines that can write notes: the hosted AI ("Tovrin AI", `included`) and the
// `claude` and `codex` command-line agents. A small value type: `SummaryEngine::claude` is a
// value, a switch over an engine lists its three cases, and it orders and hashes by case.
// Stored as its raw value ("included", "claude", "codex") in the settings and recording.json.
//
// This header also holds the pure parts of the notes engines: the engine order and run plan
// from the settings, the notes prompt and its input header, and the builder that turns an
// engine's output into a `Summary`. The engine runs are in SummaryEngineRuns.hpp.
class SummaryEngine {
public:
    enum Value { included, claude, codex };

    constexpr SummaryEngine()
        : m_value(included) {}
    constexpr SummaryEngine(Value value)
        : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    std::string_view rawValue() const;
    // Exactly "included", "claude" or "codex"; none for any other text.
    static std::optional<SummaryEngine> fromRawValue(std::string_view text);
    static constexpr std::array<SummaryEngine, 3> allCases() { return {included, claude, codex}; }

    struct Summary;   // the notes of a successful run
    struct RunPlan;   // what a notes run needs from the settings
    struct CLIResult; // the outcome of one command-line agent run

    // The record behind the calendar and capture context block (encoded, never read).
    struct Issue {
        std::string kind; // the capture issue's raw kind
        std::string at;   // its time as clock text
    };
    struct Context {
        std::optional<std::string> recordingTitle;
        std::optional<std::string> calendarTitle;
        std::vector<std::string> attendeeNames;
        bool partial = false;
        std::vector<Issue> issues;
    };

    // The engines a `summary` setting names, in order: "off" none, "claude" claude then codex,
    // "codex" codex then claude, anything else the hosted AI alone. A chosen agent falls back
    // to the other agent, never to the hosted AI.
    static std::vector<SummaryEngine> order(std::string_view setting);
    // The run plan of the recording settings; with `offMeansAuto` a setting of "off" still
    // gives the automatic engine.
    static RunPlan plan(const RecordingSettings& settings, bool offMeansAuto);

    // The notes of an engine's whole output: trimmed, a surrounding code fence removed,
    // placeholder owners cleaned and headings localised for `language`, the title read from a
    // first "# " line. None when fewer than 20 characters remain.
    static std::optional<Summary> summary(std::string_view output, SummaryEngine engine,
                                          const std::optional<std::string>& model,
                                          const std::optional<std::string>& language);

    // The notes instructions: the fixed template (when `guidance` is present) or the choice
    // among `all`, the speaker paragraph for the roster, the length paragraph for the seconds
    // of speech, and the format the notes parser reads.
    static std::string notesInstructions(NoteTemplate::ID template_, const std::optional<std::string>& guidance,
                                         const std::vector<NoteTemplate>& all, const std::optional<std::string>& me,
                                         const std::optional<std::vector<std::string>>& others,
                                         const std::vector<std::string>& asides, double speechSeconds);
    static std::string speakerGuidance(const std::optional<std::string>& me,
                                       const std::optional<std::vector<std::string>>& others,
                                       const std::vector<std::string>& asides);
    // "RECORDED BY: name, of organisation, in place\n\n"; none without a name.
    static std::optional<std::string> recordedByLine(const std::optional<std::string>& name,
                                                     const std::optional<std::string>& organisation,
                                                     const std::optional<std::string>& place);
    // The calendar and capture context of the recording as a block of compact JSON; empty
    // when nothing is known.
    static std::string contextBlock(const RecordingInfo& info);
    static Context context(const RecordingInfo& info);
    static std::string outputLanguageLine(std::string_view language);
    static std::string finalOutputLanguageLine(std::string_view language);
    // "Spanish" for a code whose first part is "es", "English" for "en"; none otherwise.
    static std::optional<std::string> outputLanguageName(const std::optional<std::string>& code);

private:
    Value m_value;
};

// The notes of a successful run.
struct SummaryEngine::Summary {
    std::string title;
    std::string markdown;
    SummaryEngine engine = included;
    std::optional<std::string> model;
    bool operator==(const Summary&) const = default;
};

// What a notes run needs from the settings.
struct SummaryEngine::RunPlan {
    std::vector<SummaryEngine> engines;          // in the order to try
    std::map<SummaryEngine, std::string> models; // never an entry for `included`
    std::string effort;                          // the reasoning effort handed to codex
    bool operator==(const RunPlan&) const = default;
};

// The outcome of one command-line agent run.
struct SummaryEngine::CLIResult {
    std::optional<std::string> text; // absent when the run failed
    std::optional<std::string> model;
    bool stop = false; // the caller must not try another engine
    bool operator==(const CLIResult&) const = default;
};

template <>
struct RawValues<SummaryEngine> {
    static constexpr std::array cases{
        std::pair{SummaryEngine(SummaryEngine::included), std::string_view("included")},
        std::pair{SummaryEngine(SummaryEngine::claude), std::string_view("claude")},
        std::pair{SummaryEngine(SummaryEngine::codex), std::string_view("codex")},
    };
};

// The engine's name as the user sees it: "Claude Code", "Codex", or the localised "Tovrin AI".
std::string title(SummaryEngine engine);

// The byline of a text an engine wrote: the title, then " · " and the model's label when a
// model is given (its spaces and tabs trimmed; "sonnet", "opus", "fable" and "haiku" are shown
// capitalised, any other model as it stands).
std::string displayName(SummaryEngine engine, const std::optional<std::string>& model);

// One paragraph's share of the speech: from its time to the next paragraph's (less half a
// second), the last to the given end.
struct SpeechSpan {
    double start = 0;
    double end = 0;
    std::string text;
    bool operator==(const SpeechSpan&) const = default;
};

// The length paragraph of the notes instructions.
std::string lengthGuidance(double speechSeconds);
// The estimated seconds of speech of a transcript (0 without timed paragraphs).
double speechSeconds(std::string_view transcriptMarkdown);
std::vector<SpeechSpan> speechSpans(std::string_view transcriptMarkdown, double lastEnd);
double spokenSeconds(const std::vector<SpeechSpan>& spans);

} // namespace tovrin
