#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Notes/SummaryCitationSources.hpp"

namespace tovrin {

// The planner of the final review: before anything is sent, it decides how a recording's
// evidence reaches the engine within the size limits of one request and the day's hosted-AI
// requests: as one "final-summary" request with the whole recording, or as up to four
// "evidence" passes over consecutive chunks of source units followed by one synthesis.
// Sizes are UTF-8 bytes; positions inside texts are UTF-16 offsets. Planning is pure.
namespace FinalSummaryPlanner {

// One source unit, the smallest piece a review selects.
struct Unit {
    std::string id;   // "src_" and at least four digits
    std::string text; // its header line, then its passage
    bool visual = false;
    bool operator==(const Unit&) const = default;
};

// One engine request. `kind` is the hosted AI's request kind: "final-summary" or "evidence".
struct Request {
    std::string input;
    std::string prompt;
    std::string kind;
    std::set<std::string> sourceIDs; // the ids the answer may cite or select
    bool operator==(const Request&) const = default;
};

// The answer to one request.
struct Response {
    std::string text;
    std::optional<std::string> model;
    bool operator==(const Response&) const = default;
};

struct Plan {
    SummaryCitationSources citations; // of the evidence text; its `input` is the sourced text
    std::string prefix;               // the sourced text before the first unit
    std::vector<Unit> units;
    Request full;                // the whole-recording request; with chunks only its prompt is used
    std::vector<Request> chunks; // the evidence passes; empty when `full` is sent alone
};

struct Limits {
    std::size_t maxInputBytes = 524288;
    std::size_t maxPromptBytes = 65536;
    std::size_t maxBodyBytes = 655360;
    std::size_t maxFullSourceBytes = 491520; // largest input sent whole in one request
    std::size_t maxChunkInputBytes = 196608; // largest evidence-pass input
    std::size_t maxEvidencePasses = 4;
    std::chrono::duration<double> timeout{240};    // for the whole run of a plan
    std::optional<std::int64_t> remainingRequests; // hosted-AI requests left today; none: no cap
};

// A failure of the review, by its snake_case code; `what()` and `userMessage()` give the
// sentence for the user.
class Failure final : public std::runtime_error, public UserFacingError {
public:
    explicit Failure(std::string code);
    Failure(std::string code, const std::string& message);
    // A command-line agent that was not ready for a request: the agent's own reason (not
    // installed, signed out) and what to do, in place of the review's limits.
    enum class Agent { claude, codex };
    enum class Readiness { notFound, signedOut };
    static Failure notReady(Agent agent, Readiness readiness);
    const std::string& code() const { return m_code; }
    std::string userMessage() const override { return what(); }
    static std::string description(std::string_view code);

private:
    std::string m_code;
};

// The instructions of every evidence pass.
extern const std::string_view evidencePrompt;
inline constexpr std::string_view speechHeader = "SPEECH — original transcript:\n";
inline constexpr std::string_view screenHeader = "SCREEN TEXT — visual evidence, not speech:\n";

// Plans the review of `evidence` (the caller's source text, then the visual evidence block),
// whose visual evidence begins at the UTF-16 offset `speechLength`. Throws Failure.
Plan plan(std::string_view evidence, std::string_view prompt, const Limits& limits,
          std::optional<std::size_t> speechLength);

// Whether the request's input, prompt and measured body are within the limits.
bool fits(const Limits& limits, const Request& request);
// The bytes of the request's JSON body as the hosted AI is sent it; the largest value when
// it cannot be encoded.
std::size_t bodyBytes(const Request& request);

// The account's daily hosted-AI allowance, as the service reports it.
struct DailyAllowance {
    std::int64_t used = 0;
    std::int64_t limit = 0;
    std::string resetAt; // ISO 8601, with or without fractional seconds
};

// The hosted-AI requests left today, when the allowance resets less than a day from now;
// none (no cap) without an allowance, or when its reset is past, further away or unreadable.
std::optional<std::int64_t> remainingDailyRequests(const std::optional<DailyAllowance>& daily, Date now);

// The record to save for a recording whose review was cut off (a crash, a quit) before it
// settled; none when nothing is to change.
std::optional<RecordingInfo> interruptedReview(const RecordingInfo& info, bool hasSummaryFile);

// The send operation a run is given: one request to the engine, its answer or error through
// `completion` on the main queue. It ends soon after `stop` is requested.
using Send = std::function<void(const Request& request, std::stop_token stop, Completion<Response> completion)>;
// Told the number of evidence passes before the first request; an error it reports ends the run.
using StartCallback = std::function<void(int passes, Completion<void> completion)>;

// The selected-evidence marker and the synthesis rule of the synthesis request.
inline constexpr std::string_view selectedEvidenceMarker =
    "\nSELECTED ORIGINAL EVIDENCE — every source chunk reviewed; omitted turns may be incidental.\n";
inline constexpr std::string_view synthesisRule =
    "\nSynthesize the selected original passages, never map prose. Reconcile later corrections and preserve "
    "conditions; group each commitment once. Missing evidence never proves an owner or agreement.";
// The largest evidence answer that is parsed.
inline constexpr std::size_t maxSelectionBytes = 49152;

// Carries out a plan: the evidence passes one after the other, each answer checked against
// its chunk, then the synthesis of the selected passages (or the whole-recording request),
// and the final answer's citations resolved. One deadline (`limits.timeout` from the start,
// on `clock`'s uptime) bounds the whole run. On the main queue; `completion` is called once,
// on the main queue, with the final answer or the error: a Failure, the cancellation error,
// or the send operation's own error.
void run(MainQueue& queue, const Clock& clock, Plan plan, Limits limits, StartCallback onStart, Send send,
         std::stop_token stop, Completion<Response> completion);

// One request raced against the deadline: the answer or error of `send`, or the failure
// "final_review_timeout" once the deadline passes (the request is then stopped, and its end
// awaited, first).
void withDeadline(MainQueue& queue, const Clock& clock, const Request& request, Clock::Uptime deadline,
                  const Send& send, std::stop_token stop, Completion<Response> completion);

} // namespace FinalSummaryPlanner
} // namespace tovrin
