#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Foundation/TranscriptSegment.hpp"

namespace tovrin {

// The live state of the recording being made or processed: which recording is shown, its
// processing step, its live transcript and notes. One instance is shared by the recording
// controller, the post-recording queue and the recordings window. Main thread only; every
// change of the published state emits `changed`.
class RecordingLive {
public:
    // The processing steps, in the order they run.
    enum class Step { saving, transcribing, summarizing };

    // Progress of a transcription model being loaded or compiled.
    struct Preparation {
        Date since{};                      // when the preparation began
        std::optional<double> lastCompile; // seconds the previous compilation took
        bool operator==(const Preparation&) const = default;
    };

    // No recording shown, no step, `since` now, nothing preparing or improving.
    explicit RecordingLive(Clock& clock);
    RecordingLive(const RecordingLive&) = delete;
    RecordingLive& operator=(const RecordingLive&) = delete;

    // Published state.
    const std::optional<std::string>& id() const { return m_id; }
    const std::optional<Step>& step() const { return m_step; }
    Date since() const { return m_since; } // when the current step began
    const std::vector<TranscriptSegment>& segments() const { return m_segments; }
    const std::string& summary() const { return m_summary; } // the live notes; empty when none
    const std::optional<std::string>& reviewStatus() const { return m_reviewStatus; }
    const std::optional<Preparation>& preparing() const { return m_preparing; }
    const std::set<std::string>& improving() const { return m_improving; } // transcripts being improved

    // The step of the recording `id`: `step` when it is the shown recording, else none.
    std::optional<Step> stepOf(std::string_view id) const;

    // Shows `step` for the recording `id` from now on. A recording other than the shown one
    // becomes the shown one with no segments and no notes. The review status is cleared.
    void begin(const std::string& id, Step step);

    // Clears the shown recording, its step, segments, notes and review status when `id` is
    // the shown recording; otherwise does nothing.
    void end(std::string_view id);

    // Merges `segments` into the shown recording's live segments, without duplicates and
    // ordered by start. Segments of another recording are ignored.
    void addSegments(const std::vector<TranscriptSegment>& segments, std::string_view id);

    // Early notes made while the recording is saved or transcribed, shown as the live notes
    // (a surrounding code fence removed). Empty notes are ignored.
    void setEarlyNotes(std::string_view text, std::string_view id);

    // The notes streamed while the recording is summarised (a surrounding code fence removed).
    void setSummary(std::string_view text, std::string_view id);

    // "Reviewing the recording sources: %d evidence passes and one final summary." for one or
    // more passes; cleared otherwise.
    void setReviewStatus(int passes, std::string_view id);

    // The model preparation in progress, or none; published only when it changed.
    void setPreparation(std::optional<Preparation> preparation);

    // Marks the transcript of the recording `id` as being improved, or no longer.
    void setImproving(const std::string& id, bool improving);

    // The tail of the live text for the step line: the segments' texts while saving or
    // transcribing, the notes while summarising; trimmed, and when longer than 320
    // characters the last 320 of them starting after the first space or line break. None
    // when there is no step or no text.
    std::optional<std::string> ticker() const;

    Signal<> changed;

private:
    bool isShown(std::string_view id) const { return m_id && *m_id == id; }

    Clock& m_clock;
    std::optional<std::string> m_id;
    std::optional<Step> m_step;
    Date m_since;
    std::vector<TranscriptSegment> m_segments;
    std::string m_summary;
    std::optional<std::string> m_reviewStatus;
    std::optional<Preparation> m_preparing;
    std::set<std::string> m_improving;
};

} // namespace tovrin
