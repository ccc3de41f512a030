#pragma once

#include <array>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "OrvelCore/Account/IncludedAIUsage.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Result.hpp"

namespace tovrin {

class AccountStore;

// The hosted AI: one text-generation request to the hosted service's "api/ai/summary" on
// behalf of the signed-in account, its reply streamed back as server-sent events and read
// until a "done" event. A 401 ends the account's session; the usage that comes with "done"
// replaces the account's allowance. Nothing is kept between requests. Failures are
// `IncludedAIError` values, or a `CancellationError` when the stop token ends the request.
namespace IncludedAIClient {

inline constexpr std::array<std::string_view, 6> kinds{"summary", "final-summary", "evidence",
                                                       "ask",     "cleanup",       "review"};

// What a request needs of the program: the main queue (completions, account reads and
// writes), the account, the clock that times the request and the environment that may name
// a test certificate authority.
struct Services {
    MainQueue& queue;
    AccountStore& account;
    const Clock& clock;
    Paths::Environment environment = Paths::processEnvironment;
};

struct Reply {
    std::string text;
    std::string model;
    bool operator==(const Reply&) const = default;
};

// The request body, sent as one compact JSON object with the keys in this order.
struct Body {
    std::string requestId; // a new random UUID, upper case
    std::string kind;
    std::string prompt;
    std::string input;
    std::string encoded() const;
};

// One event of the reply stream. Throws DecodingError for data that is not such an object.
struct Event {
    std::string type; // "delta", "done" or "error"
    std::optional<std::string> text;
    std::optional<std::string> model;
    std::optional<std::string> code;
    std::optional<std::string> message;
    std::optional<IncludedAIUsage> usage;
    static Event decode(std::string_view data);
};

// The line reader of the event stream: lines end with LF (one CR before it is dropped),
// "data:" lines make up an event, an empty line ends it. At most `limit` bytes of line and
// event data are held; a longer stream or a line that is not UTF-8 fails with "unavailable".
struct EventReader {
    std::string line;
    std::string data;
    bool hasData = false;
    std::size_t limit = 1'048'576;

    // The data of the event this byte completes, if any. Throws IncludedAIError.
    std::optional<std::string> feed(char byte);
};

// The reply; `onText` is called after every delta with the whole text so far, on the
// request's own thread, and the read waits for it. The completion runs on the main queue;
// once the account has gone, nothing of the request is posted or run any more.
void stream(const Services& services, std::string prompt, std::string input, std::string kind,
            std::function<void(const std::string& textSoFar)> onText, std::stop_token stop,
            Completion<Reply> completion);
void send(const Services& services, std::string prompt, std::string input, std::string kind, std::stop_token stop,
          Completion<Reply> completion);

// On the main thread: ends the account's session when its token is still `token`.
void expireSession(AccountStore& account, const std::string& token);

// A new random UUID in its upper-case 8-4-4-4-12 form.
std::string makeRequestID();

} // namespace IncludedAIClient
} // namespace tovrin
