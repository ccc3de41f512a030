#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/App/RecordingURLHandler.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RawValues.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Handoff/HandoffTask.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"
#include "OrvelCore/Notes/TranscriptDocument.hpp"

namespace tovrin {

// What a hand-off knows of one recording: its identity, its parsed notes and transcript.
struct HandoffContext {
    // One sending of a task: its section kind, its moment and the key of the system it went to.
    struct SentMoment {
        SummaryDocument::Kind kind = SummaryDocument::Kind::tasks;
        double time = 0; // seconds
        std::string key;
        bool operator==(const SentMoment&) const = default;
    };

    std::string id; // for a team recording: the member slug, "/" and the recording id
    std::string title;
    Date date{};
    double duration = 0; // seconds
    std::optional<std::string> source;
    SummaryDocument document;
    std::vector<TranscriptDocument::Paragraph> transcript;       // in time order
    std::set<std::string> done;                                  // texts of the tasks marked done
    std::map<std::string, std::filesystem::path> evidence;       // task text → its card, when made
    std::optional<std::filesystem::path> transcriptFile;         // transcript.md, when it was read
    bool team = false;
    std::map<std::string, std::set<std::string>> sent;           // task key → target keys it went to
    std::vector<SentMoment> sentMoments;

    bool operator==(const HandoffContext&) const = default;

    // The task items of the notes in document order (placeholders left out), each with its
    // kind, done mark, card and assignment (owner and due date, those present, " · ").
    std::vector<HandoffTask> tasks() const;

    // The date label, the clock text of the duration and the source (when there is one),
    // joined with " · ".
    static std::string subtitle(const HandoffContext& context);

    // "text|95" for a moment at 95.x s; "text|" without a time.
    static std::string momentKey(std::string_view text, std::optional<double> time);

    // The key of the system a task went to: its target id, else its target's name, where
    // "Linear" is written "linear".
    static std::string targetKey(const RecordingInfo::SentTask& task);

    // Every recorded sending that has a moment and one of the kinds of the notes, the lists
    // in key order, each in its own order.
    static std::vector<SentMoment> sentMomentsFrom(const RecordingInfo::SentTasks& sentTasks);
    // Task key → the target keys of its sendings.
    static std::map<std::string, std::set<std::string>> sentTargets(const RecordingInfo::SentTasks& sentTasks);
};

namespace Handoff {

// The command-line agents a hand-off can start; the raw value is the command's name.
enum class Agent { claude, codex };


// tovrin://recordings/open?id=…[&team=1][&t=whole seconds]: the deep link to a recording's
// moment. Times are finite and not negative.
std::string recordingLink(std::string_view id, std::optional<double> time, bool team);

// A query value of the hand-off's URLs: unreserved characters and !$'()*+,;:@/? stay, every
// other byte is %XX (a space %20).
std::string queryValue(std::string_view value);

// What `recordingLink` built, read back by the URL handler's grammar; none for any other URL.
std::optional<RecordingURLHandler::RecordingLink> parseRecordingLink(std::string_view url);

// The transcript around a moment: the last paragraph that starts at most 1 s after the time
// (the first paragraph when none does), then the later ones that start within `window`
// seconds of the time, up to `limit` paragraphs. Empty without a time or a transcript.
std::vector<TranscriptDocument::Paragraph> quote(std::optional<double> time,
                                                 const std::vector<TranscriptDocument::Paragraph>& paragraphs,
                                                 std::size_t limit, double window);

// The text when it has at most `limit` characters; else its first `limit` characters cut
// back to the last space among them, trimmed of white space and punctuation, and "…".
std::string shortened(std::string_view text, std::size_t limit);

} // namespace Handoff

template <>
struct RawValues<Handoff::Agent> {
    static constexpr std::array cases{
        std::pair{Handoff::Agent::claude, std::string_view("claude")},
        std::pair{Handoff::Agent::codex, std::string_view("codex")},
    };
};

} // namespace tovrin
